#pragma once
// RaycastHit: where a ray met a collider. Value type: scripts and callers get
// copies; the collider is held by a Ref, so a destroyed one reads as empty.
#include "engine/core/Vector3.h"
#include "engine/physics3d/Collider.h"

namespace engine {

struct RaycastHit {
  Vector3 point;
  Vector3 normal;  // unit length, facing the ray's origin side
  float distance = 0;
  Ref<Collider> collider;

  Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

}  // namespace engine
