#pragma once
// CircleCollider2D: a circle of `radius` around `offset`; under a
// non-uniform scale the larger of |x| and |y| scales the radius.
#include "engine/physics2d/Collider2D.h"

namespace engine {

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void set_radius(float r);

 protected:
  void BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
