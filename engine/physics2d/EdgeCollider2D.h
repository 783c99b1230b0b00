#pragma once
// EdgeCollider2D: an open line through `points` (local units, shifted by
// `offset`), two-sided: casts hit it from either side, and it contains no
// point. Segments shorter than a thousandth of a unit are left out.
#include <vector>

#include "engine/physics2d/Collider2D.h"

namespace engine {

class EdgeCollider2D : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return points_; }
  void set_points(std::vector<Vector2> p);

 protected:
  void BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const override;

 private:
  std::vector<Vector2> points_{{-0.5f, 0}, {0.5f, 0}};
};

}  // namespace engine
