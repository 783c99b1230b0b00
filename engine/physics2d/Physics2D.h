#pragma once
// Physics2D: line casts and overlap tests against the 2D colliders of the
// current world (`engine.Physics2D`), on Box2D's broad phase.
//
// Casts see the colliders whose object's layer is in `layerMask`. A cast
// reports the first collider along the segment and where it meets it; a
// segment that starts inside a collider hits that collider at its start
// (fraction 0, the normal facing back along the segment). A zero-length
// segment hits only a collider it starts in. Between colliders met at the
// same fraction the order of the cast trees decides (one tree a layer, see
// Physics2DWorld).
//
// The layer collision matrix (IgnoreLayerCollision) decides which layer
// pairs may touch: Collider2D::IsTouching and OverlapCollider leave out
// pairs it ignores. Casts and point tests are not affected by it.
//
// Debug lines: DebugDraw (engine/render) keeps the rays callers draw.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/physics2d/Collider2D.h"

namespace engine {

struct RaycastHit2D {
  Ref<Collider2D> collider;  // empty: no hit
  Vector2 point;
  Vector2 normal;
  float distance = 0;
  float fraction = 0;

  explicit operator bool() const { return static_cast<bool>(collider); }
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

class Physics2D {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = ~0;

  static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers);
  // Linecast into `hit` (all of it rewritten; true on a hit), for callers
  // that keep their last hits: meeting the same collider again keeps its
  // reference as it is instead of taking a new one.
  static bool LinecastInto(RaycastHit2D& hit, Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers);
  // A cast from `origin` along `direction` (normalised) for `distance`.
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask = DefaultRaycastLayers);
  // The first collider (in the broad phase's order) containing `point`; null if none.
  static Collider2D* OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers);
  // The colliders on the mask's layers that touch `collider` (see IsTouching).
  static std::vector<Collider2D*> OverlapCollider(Collider2D* collider, int layerMask = AllLayers);

  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Places every collider at its transform now.
  static void SyncTransforms();
  static bool autoSyncTransforms();
  static void SetAutoSyncTransforms(bool on);

  // Line casts (Linecast and Raycast) run in the current world so far.
  static long long castCount();
};

}  // namespace engine
