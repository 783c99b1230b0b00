#pragma once
// PolygonCollider2D: a polygon through `points` (local units, shifted by
// `offset`). Up to eight points make one convex part (their convex hull);
// more are split into a fan of triangles from the first point, which is
// exact for convex polygons and for any polygon whose first point sees all
// the others. Fewer than three points, or points on one line, make nothing.
#include <vector>

#include "engine/physics2d/Collider2D.h"

namespace engine {

class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return points_; }
  void set_points(std::vector<Vector2> p);

 protected:
  void BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const override;

 private:
  std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace engine
