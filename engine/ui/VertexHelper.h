#pragma once
// VertexHelper: the mesh a UI graphic is building: a vertex list and a
// triangle list (three vertex indices each). Graphic::OnPopulateMesh fills
// it; mesh effects then rewrite it (see BaseMeshEffect).
//
// Out-of-range indices are ignored by PopulateUIVertex / SetUIVertex (one
// error line) and by AddTriangle (refused, one error line), so a bad effect
// can't make the mesh index outside its vertices.
//
// A plain value owned by its user; scripts get a shared instance.
#include <span>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/ui/UIVertex.h"

namespace engine {

class VertexHelper {
 public:
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  // Room for `vertices` and `indices` without reallocating (an optimisation only).
  void Reserve(int vertices, int indices) {
    if (vertices > 0) vertices_.reserve(static_cast<size_t>(vertices));
    if (indices > 0) indices_.reserve(static_cast<size_t>(indices));
  }
  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddVert(Vector3 position, Color32 color, Vector4 uv0);
  // False (and nothing added) if an index is not below currentVertCount.
  bool AddTriangle(int i0, int i1, int i2);
  // Four vertices and the triangles (0, 1, 2) and (2, 3, 0) over them.
  void AddUIVertexQuad(std::span<const UIVertex> quad);
  // A quad over `rect` in `color`, uv0 spanning `uv`: corners bottom-left,
  // top-left, top-right, bottom-right, as AddUIVertexQuad joins them.
  void AddRectQuad(const Rect& rect, Color32 color, const Rect& uv);
  // Three vertices per triangle, each triangle added with its own vertices.
  void AddUIVertexTriangleStream(std::span<const UIVertex> stream);
  // Appends the mesh as a triangle stream: the three vertices of every
  // triangle, in triangle order (six per quad).
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;
  // Copies vertex i into `v`; false if there is none.
  bool PopulateUIVertex(UIVertex& v, int i) const;
  bool SetUIVertex(const UIVertex& v, int i);

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  std::vector<UIVertex>& vertices() { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
