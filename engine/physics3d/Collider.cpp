/*
 * Wraps each shape's own Intersect test in the checks that shapes share: it normalizes the
 * direction, rejects unusable input, limits the distance and fills the hit.
 */
#include "engine/physics3d/Collider.h"

#include <cmath>

#include "engine/physics3d/Ray.h"
#include "engine/physics3d/RaycastHit.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  Vector3 direction = ray.direction.normalized();
  // The negated comparison also rejects a NaN distance, which a plain "less than zero" test would
  // let through.
  if (direction.sqrMagnitude() == 0 || !(maxDistance >= 0) || !transform()) return false;
  float distance = 0;
  Vector3 normal;
  if (!Intersect(ray.origin, direction, distance, normal) || !std::isfinite(distance) || distance > maxDistance)
    return false;
  // Written only after every check has passed, so a miss leaves the caller's hit untouched.
  hit.point = ray.origin + direction * distance;
  hit.normal = normal;
  hit.distance = distance;
  hit.collider = Ref<Collider>(const_cast<Collider*>(this));
  return true;
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Collider>("engine", "Collider")
      .Base<Component>()
      .Property("enabled", &Collider::enabled, &Collider::set_enabled)
      .Method("Raycast", [](const Collider& c, const Ray& ray, RaycastHit& hit, float maxDistance) {
                return c.Raycast(ray, hit, maxDistance);
              },
              {"ray", "hitInfo", "maxDistance"});
}
