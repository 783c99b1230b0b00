#pragma once
// BoxCollider: a box of `size` around `center`, both in the object's local
// space (so the object's rotation turns it and its scale stretches it).
#include "engine/physics3d/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c) { center_ = c; }
  Vector3 size() const { return size_; }
  void set_size(Vector3 s) { size_ = s; }

 protected:
  bool Intersect(Vector3 origin, Vector3 direction, float& distance, Vector3& normal) const override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one();
};

}  // namespace engine
