#pragma once
// Ray: a half line from `origin` along `direction` (kept unit length). Value
// type: scripts and callers get copies.
#include "engine/core/Vector3.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();

  Ray() = default;
  // A zero direction stays zero, and such a ray hits nothing.
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
