#pragma once
// Collider: a solid shape on a scene object that 3D ray casts can hit
// (Physics::Raycast). The shape follows the object's transform: position,
// rotation and scale. A disabled collider, or one on an inactive object, is
// skipped by Physics::Raycast; the object's layer decides which layer masks
// see it.
//
// A ray that starts inside a shape does not hit that shape.
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

struct Ray;
struct RaycastHit;

class Collider : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  // Casts against this collider alone (enabled or not). On a hit no further
  // than `maxDistance` fills `hit` and returns true.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

 protected:
  Collider() = default;
  // The shape's test: `origin` and unit `direction` in world space. On a hit
  // sets the distance along the ray and the world-space unit normal.
  virtual bool Intersect(Vector3 origin, Vector3 direction, float& distance, Vector3& normal) const = 0;

 private:
  bool enabled_ = true;
};

}  // namespace engine
