/*
 * Tests a ray against a world-space sphere by solving the quadratic for the ray distance, taking
 * the nearer root as the entry point.
 */
#include "engine/physics3d/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Transform.h"

namespace engine {

bool SphereCollider::Intersect(Vector3 origin, Vector3 direction, float& distance, Vector3& normal) const {
  const Transform* t = transform();
  Vector3 s = t->lossyScale();
  // Absolute values let a negative radius or a mirrored scale still give a positive size.
  float r = std::fabs(radius_) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  if (!(r > 0)) return false;
  Vector3 c = t->TransformPoint(center_);
  Vector3 m = origin - c;
  float b = Vector3::Dot(m, direction);
  float cc = Vector3::Dot(m, m) - r * r;
  if (cc <= 0) return false;  // starts inside (or on) the sphere
  if (b > 0) return false;    // outside and pointing away
  float disc = b * b - cc;
  if (disc < 0) return false;
  // The direction is unit length, so the quadratic's leading factor is 1. For radius 0.5 and a ray
  // starting 2 units away, aimed at the centre, b is -2, cc 3.75 and disc 0.25, giving 2 - 0.5 =
  // 1.5.
  distance = -b - std::sqrt(disc);
  normal = (origin + direction * distance - c) / r;
  normal = normal.normalized();
  return true;
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SphereCollider>("engine", "SphereCollider")
      .Base<Collider>()
      .Property("center", &SphereCollider::center, &SphereCollider::set_center)
      .Property("radius", &SphereCollider::radius, &SphereCollider::set_radius);
}
