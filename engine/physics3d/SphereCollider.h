#pragma once
// SphereCollider: a sphere of `radius` around `center` in the object's local
// space. Under a non-uniform scale the largest scale axis sizes the sphere.
#include "engine/physics3d/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c) { center_ = c; }
  float radius() const { return radius_; }
  void set_radius(float r) { radius_ = r; }

 protected:
  bool Intersect(Vector3 origin, Vector3 direction, float& distance, Vector3& normal) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace engine
