#pragma once
// Physics: 3D ray casts against the colliders of the current world
// (`engine.Physics` for scripts).
//
// A cast sees every enabled collider on an object that is active in the
// hierarchy and whose layer (0..31) is in `layerMask`, and reports the
// nearest hit no further than `maxDistance` (ties go to the first collider in
// hierarchy order). The default mask leaves out the "Ignore Raycast" layer
// (2). A zero direction, a negative or NaN distance, or no world hits nothing.
// RaycastAll reports every hit, nearest first (ties in hierarchy order).
#include <limits>
#include <vector>

#include "engine/physics3d/Ray.h"
#include "engine/physics3d/RaycastHit.h"

namespace engine {

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = ~0;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers);
  static bool Raycast(const Ray& ray, float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = DefaultRaycastLayers);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask);
  }
};

}  // namespace engine
