/*
 * Collects the vertices and triangle indices of a UI mesh and converts them to and from a flat
 * triangle stream. Methods that add whole shapes number their indices from the vertex count at
 * that moment. Each index must refer to an existing vertex, because GetUIVertexStream looks
 * vertices up without a check; code that shrinks the list through the non-const vertices() has to
 * keep to this too.
 */
#include "engine/ui/VertexHelper.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0) {
  // The normal, tangent and other uv channels keep UIVertex's defaults.
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  vertices_.push_back(v);
}

bool VertexHelper::AddTriangle(int i0, int i1, int i2) {
  const int n = currentVertCount();
  // Indices are checked against the vertices present now, so vertices go in before their triangle.
  // With 4 vertices, (0, 1, 4) is refused.
  if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) {
    Debug::LogError(Format("VertexHelper.AddTriangle: index out of range ({0}, {1}, {2} of {3} vertices)", i0, i1, i2,
                           n));
    return false;
  }
  indices_.insert(indices_.end(), {i0, i1, i2});
  return true;
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex> quad) {
  // A shorter span is ignored without a log line, and vertices past the fourth are dropped.
  if (quad.size() < 4) return;
  // Read before the corners are added: with 8 vertices present, the triangles become (8, 9, 10)
  // and (10, 11, 8).
  const int first = currentVertCount();
  for (size_t i = 0; i < 4; ++i) vertices_.push_back(quad[i]);
  indices_.insert(indices_.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void VertexHelper::AddRectQuad(const Rect& r, Color32 c, const Rect& uv) {
  const int first = currentVertCount();
  // With y up these corners run clockwise, the same direction as TextGenerator's quads.
  AddVert({r.xMin(), r.yMin(), 0}, c, {uv.xMin(), uv.yMin(), 0, 0});
  AddVert({r.xMin(), r.yMax(), 0}, c, {uv.xMin(), uv.yMax(), 0, 0});
  AddVert({r.xMax(), r.yMax(), 0}, c, {uv.xMax(), uv.yMax(), 0, 0});
  AddVert({r.xMax(), r.yMin(), 0}, c, {uv.xMax(), uv.yMin(), 0, 0});
  indices_.insert(indices_.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> stream) {
  // Drops leftover vertices that make no whole triangle: 8 / 3 * 3 = 6.
  const size_t whole = stream.size() / 3 * 3;
  for (size_t i = 0; i < whole; ++i) {
    // The index goes in first, while the count still equals the position its vertex is about to
    // take.
    indices_.push_back(currentVertCount());
    vertices_.push_back(stream[i]);
  }
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  // Existing entries in stream are kept, and corners shared by triangles are copied once per use.
  stream.reserve(stream.size() + indices_.size());
  for (int i : indices_) stream.push_back(vertices_[static_cast<size_t>(i)]);
}

bool VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
  if (i < 0 || i >= currentVertCount()) {
    Debug::LogError(Format("VertexHelper.PopulateUIVertex: no vertex {0} of {1}", i, currentVertCount()));
    return false;
  }
  v = vertices_[static_cast<size_t>(i)];
  return true;
}

bool VertexHelper::SetUIVertex(const UIVertex& v, int i) {
  if (i < 0 || i >= currentVertCount()) {
    Debug::LogError(Format("VertexHelper.SetUIVertex: no vertex {0} of {1}", i, currentVertCount()));
    return false;
  }
  vertices_[static_cast<size_t>(i)] = v;
  return true;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<VertexHelper>("engine", "VertexHelper")
      .Constructor<>()
      .Property("currentVertCount", &VertexHelper::currentVertCount)
      .Property("currentIndexCount", &VertexHelper::currentIndexCount)
      .Method("Clear", &VertexHelper::Clear)
      .Method("AddVert", [](VertexHelper& vh, const UIVertex& v) { vh.AddVert(v); }, {"v"})
      .Method("AddVert", [](VertexHelper& vh, Vector3 p, Color c, Vector4 uv) { vh.AddVert(p, Color32::From(c), uv); },
              {"position", "color", "uv0"})
      .Method("AddTriangle", &VertexHelper::AddTriangle, {"idx0", "idx1", "idx2"})
      .Method("AddUIVertexQuad", [](VertexHelper& vh, const std::vector<UIVertex>& q) { vh.AddUIVertexQuad(q); },
              {"verts"})
      .Method("AddUIVertexTriangleStream",
              [](VertexHelper& vh, const std::vector<UIVertex>& s) { vh.AddUIVertexTriangleStream(s); }, {"verts"})
      .Method("GetUIVertexStream",
              [](const VertexHelper& vh) {
                std::vector<UIVertex> s;
                vh.GetUIVertexStream(s);
                return s;
              })
      .Method("PopulateUIVertex",
              [](const VertexHelper& vh, int i) {
                UIVertex v;
                // The result is ignored, so a bad index gives the script a default vertex besides
                // the logged error.
                vh.PopulateUIVertex(v, i);
                return v;
              },
              {"i"})
      .Method("SetUIVertex", &VertexHelper::SetUIVertex, {"vertex", "i"});
}
