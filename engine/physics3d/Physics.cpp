/*
 * Casts a ray against the current world's colliders by testing them one after another, with no
 * spatial index, so the cost grows with their number. Disabled colliders and those outside the
 * layer mask are skipped before the shape test in Collider::Raycast. One form keeps the nearest
 * hit, another collects and sorts all hits, and the rest forward to the first.
 */
#include "engine/physics3d/Physics.h"

#include <algorithm>
#include <cstdint>

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
bool InMask(int layer, int layerMask) {
  // The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
  // count, is undefined. With the default mask ~4, layer 2 reads bit 0 and is skipped, while layer
  // 3 reads 1 and is tested.
  return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(layerMask) >> layer) & 1u) != 0;
}
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  World* world = World::Current();
  if (!world) return false;
  bool found = false;
  RaycastHit best;
  for (Collider* c : world->FindObjectsOfType<Collider>(false)) {
    if (!c->enabled() || !c->gameObject() || !InMask(c->gameObject()->layer(), layerMask)) continue;
    RaycastHit h;
    // The strict comparison keeps the earlier collider when two distances are equal. The found
    // flag is needed because a fresh best has distance 0, which no hit could beat.
    if (c->Raycast(ray, h, maxDistance) && (!found || h.distance < best.distance)) {
      best = h;
      found = true;
    }
  }
  // The caller's hit is assigned only on success, so a miss leaves its old contents in place.
  if (found) hit = best;
  return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  std::vector<RaycastHit> hits;
  World* world = World::Current();
  if (!world) return hits;
  for (Collider* c : world->FindObjectsOfType<Collider>(false)) {
    if (!c->enabled() || !c->gameObject() || !InMask(c->gameObject()->layer(), layerMask)) continue;
    RaycastHit h;
    if (c->Raycast(ray, h, maxDistance)) hits.push_back(std::move(h));
  }
  // A stable sort keeps hits at equal distance in the order the colliders were visited, matching
  // the tie rule of the single cast.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  RaycastHit ignored;
  return Raycast(ray, ignored, maxDistance, layerMask);
}

}  // namespace engine

// Script description. The cast with the hit comes first, so a call from a
// script gets the hit back after the boolean.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Physics>("engine", "Physics")
      .Static()
      .Constant("IgnoreRaycastLayer", Physics::IgnoreRaycastLayer)
      .Constant("DefaultRaycastLayers", Physics::DefaultRaycastLayers)
      .Constant("AllLayers", Physics::AllLayers)
      .StaticMethod("Raycast",
                    [](const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
                      return Physics::Raycast(ray, hit, maxDistance, layerMask);
                    },
                    {"ray", "hitInfo", Arg("maxDistance", Physics::kInfinity),
                     Arg("layerMask", Physics::DefaultRaycastLayers)})
      .StaticMethod("Raycast",
                    [](Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
                      return Physics::Raycast(origin, direction, hit, maxDistance, layerMask);
                    },
                    {"origin", "direction", "hitInfo", Arg("maxDistance", Physics::kInfinity),
                     Arg("layerMask", Physics::DefaultRaycastLayers)})
      .StaticMethod("RaycastAll",
                    [](const Ray& ray, float maxDistance, int layerMask) {
                      return Physics::RaycastAll(ray, maxDistance, layerMask);
                    },
                    {"ray", Arg("maxDistance", Physics::kInfinity), Arg("layerMask", Physics::DefaultRaycastLayers)});
}
