/*
 * Holds a mesh's vertices, colours, texture coordinates and triangle indices, with an optional
 * split of the indices into submeshes. Each setter replaces a whole array and ends with Changed().
 * CheckDrawable tests the indices against the vertices and remembers its answer for the current
 * version, so arrays may disagree while a mesh is being built up in several steps.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

// Bounds are refreshed here, so callers need RecalculateBounds only to repeat the calculation.
void Mesh::set_vertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  Changed();
}

void Mesh::set_colors(std::vector<Color> c) {
  colors_ = std::move(c);
  Changed();
}

void Mesh::set_uv(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  Changed();
}

void Mesh::set_triangles(std::vector<int> t) {
  triangles_ = std::move(t);
  // The old starts are offsets into the replaced list, so they are dropped and the whole list
  // becomes submesh 0.
  subMeshStarts_.clear();
  Changed();
}

void Mesh::SetSubMeshes(std::vector<int> t, std::vector<int> starts) {
  triangles_ = std::move(t);
  // Starts must begin at 0, never decrease and stay within the list: with 12 indices, {0, 6} is
  // accepted and {0, 6, 3} is not. A start equal to the list's size is allowed and gives an empty
  // submesh.
  bool ok = !starts.empty() && starts.front() == 0;
  for (size_t i = 0; ok && i < starts.size(); ++i)
    ok = starts[i] <= static_cast<int>(triangles_.size()) && (i == 0 || starts[i] >= starts[i - 1]);
  // Rejected starts, and a single start, are stored as an empty list, which means one submesh with
  // all the triangles.
  subMeshStarts_ = ok && starts.size() > 1 ? std::move(starts) : std::vector<int>{};
  Changed();
}

// The span points into triangles_, so it must not be kept across a change to the mesh. An index
// out of range gives an empty span.
std::span<const int> Mesh::SubMeshTriangles(int i) const {
  if (subMeshStarts_.empty()) return i == 0 ? std::span<const int>(triangles_) : std::span<const int>();
  if (i < 0 || i >= static_cast<int>(subMeshStarts_.size())) return {};
  const size_t first = static_cast<size_t>(subMeshStarts_[static_cast<size_t>(i)]);
  // A submesh ends where the next begins, and the last at the end of the list: with starts {0, 6}
  // and 12 indices, submesh 1 is indices 6 to 11.
  const size_t end = i + 1 < static_cast<int>(subMeshStarts_.size()) ? static_cast<size_t>(subMeshStarts_[static_cast<size_t>(i) + 1])
                                                                     : triangles_.size();
  return std::span<const int>(triangles_).subspan(first, end - first);
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from a real vertex keeps the box from taking in a point that isn't part of the mesh.
  bounds_ = Bounds(vertices_[0], {});
  for (const Vector3& v : vertices_) bounds_.Encapsulate(v);
}

void Mesh::Clear() {
  vertices_.clear();
  colors_.clear();
  uv_.clear();
  triangles_.clear();
  subMeshStarts_.clear();
  bounds_ = Bounds();
  Changed();
}

bool Mesh::CheckDrawable() const {
  if (checkedVersion_ == version_) return drawable_;
  // Recorded before the tests, so a broken mesh logs its error once per version and not at each
  // call.
  checkedVersion_ = version_;
  drawable_ = false;
  if (triangles_.size() % 3 != 0) {
    Debug::LogError(Format("Mesh {0}: {1} triangle indices are not a whole number of triangles", name(),
                           triangles_.size()));
    return false;
  }
  // Stops at the first bad index, so one error is logged however many there are.
  for (int index : triangles_) {
    if (index < 0 || index >= vertexCount()) {
      Debug::LogError(Format("Mesh {0}: triangle index {1} names no vertex (there are {2})", name(), index,
                             vertexCount()));
      return false;
    }
  }
  drawable_ = true;
  return true;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Mesh>("engine", "Mesh")
      .Base<Object>()
      .Constructor([] { return MakeRef<Mesh>(); })
      .Property("vertices", [](const Mesh& m) { return m.vertices(); },
                [](Mesh& m, const std::vector<Vector3>& v) { m.set_vertices(v); })
      .Property("colors", [](const Mesh& m) { return m.colors(); },
                [](Mesh& m, const std::vector<Color>& c) { m.set_colors(c); })
      .Property("uv", [](const Mesh& m) { return m.uv(); }, [](Mesh& m, const std::vector<Vector2>& uv) { m.set_uv(uv); })
      .Property("triangles", [](const Mesh& m) { return m.triangles(); },
                [](Mesh& m, const std::vector<int>& t) { m.set_triangles(t); })
      .Property("vertexCount", &Mesh::vertexCount)
      .Property("bounds", &Mesh::bounds)
      .Method("SetVertices", [](Mesh& m, const std::vector<Vector3>& v) { m.set_vertices(v); }, {"inVertices"})
      .Method("SetColors", [](Mesh& m, const std::vector<Color>& c) { m.set_colors(c); }, {"inColors"})
      .Method("SetUVs", [](Mesh& m, int, const std::vector<Vector2>& uv) { m.set_uv(uv); }, {"channel", "uvs"})
      .Method("SetTriangles", [](Mesh& m, const std::vector<int>& t, int) { m.set_triangles(t); },
              {"triangles", Arg("submesh", 0)})
      .Method("GetTriangles", [](const Mesh& m, int) { return m.triangles(); }, {Arg("submesh", 0)})
      .Method("RecalculateBounds", &Mesh::RecalculateBounds)
      .Method("MarkDynamic", [](Mesh&) {})
      .Method("Clear", [](Mesh& m, bool) { m.Clear(); }, {Arg("keepVertexLayout", true)});
}
