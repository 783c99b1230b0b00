#pragma once
// CapsuleCollider2D: a box of `size` with round ends, standing (Vertical:
// the ends are half circles of width / 2 at the top and bottom) or lying
// (Horizontal). When the long side is not longer than the short one the
// capsule is a circle of the short side.
#include "engine/physics2d/Collider2D.h"

namespace engine {

enum class CapsuleDirection2D { Vertical = 0, Horizontal = 1 };

class CapsuleCollider2D : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void set_size(Vector2 s);
  CapsuleDirection2D direction() const { return direction_; }
  void set_direction(CapsuleDirection2D d);

 protected:
  void BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const override;

 private:
  Vector2 size_{0.5f, 1};
  CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

}  // namespace engine
