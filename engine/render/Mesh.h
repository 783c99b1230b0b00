#pragma once
// Mesh: vertices with optional colours and texture coordinates, and the
// triangles over them (three vertex indices each).
//
// A mesh is drawn only while it is whole: every triangle index names a
// vertex and there are three per triangle. Lists of colours or uvs whose
// length differs from the vertices' are ignored (white, and (0, 0)). A mesh
// that is not whole draws nothing and logs one error line until it changes.
//
// Ownership: the engine owns the object; mesh filters and scripts keep Refs.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class Mesh : public Object {
 public:
  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void set_vertices(std::vector<Vector3> v);
  const std::vector<Color>& colors() const { return colors_; }
  void set_colors(std::vector<Color> c);
  const std::vector<Vector2>& uv() const { return uv_; }
  void set_uv(std::vector<Vector2> uv);
  // Every triangle, the sub-meshes' one after another.
  const std::vector<int>& triangles() const { return triangles_; }
  // One sub-mesh of all triangles.
  void set_triangles(std::vector<int> t);
  // Sub-meshes (drawn each with its own material by a mesh renderer):
  // `starts` holds the index into `t` where each begins, the first at 0,
  // rising. Bad starts leave one sub-mesh of all triangles.
  void SetSubMeshes(std::vector<int> t, std::vector<int> starts);
  int subMeshCount() const { return subMeshStarts_.empty() ? 1 : static_cast<int>(subMeshStarts_.size()); }
  // The triangle indices of sub-mesh `i` (empty out of range).
  std::span<const int> SubMeshTriangles(int i) const;
  const std::vector<int>& subMeshStarts() const { return subMeshStarts_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Bounds of the vertices in the mesh's own space, kept up to date when
  // vertices are set.
  Bounds bounds() const { return bounds_; }
  void RecalculateBounds();
  void Clear();

  uint64_t version() const { return version_; }
  // Whether the mesh can be drawn; the first call after a change to a broken
  // mesh logs why.
  bool CheckDrawable() const;

 private:
  void Changed() { ++version_; }
  std::vector<Vector3> vertices_;
  std::vector<Color> colors_;
  std::vector<Vector2> uv_;
  std::vector<int> triangles_;
  std::vector<int> subMeshStarts_;  // empty: one sub-mesh
  Bounds bounds_;
  uint64_t version_ = 1;
  mutable uint64_t checkedVersion_ = 0;
  mutable bool drawable_ = true;
};

}  // namespace engine
