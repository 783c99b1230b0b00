#pragma once
// BoxCollider2D: a rectangle of `size` (local units) centred on `offset`.
#include "engine/physics2d/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void set_size(Vector2 s);

 protected:
  void BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const override;

 private:
  Vector2 size_{1, 1};
};

}  // namespace engine
