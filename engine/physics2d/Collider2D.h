#pragma once
// Collider2D: a 2D shape on a scene object for line casts and overlap tests
// (Physics2D). The shape lies in the object's x-y plane: it follows the
// transform's position, its rotation about z and its x and y scale, shifted
// by `offset` (local units). A collider takes part while it is enabled on an
// object active in the hierarchy; the object's layer decides which layer
// masks see it.
//
// Placement: a collider is placed when it is enabled, when its shape
// changes, and when the physics world syncs transforms: before the first
// query of every frame and of every physics step, or at once with
// Physics2D::SyncTransforms (and before every query with
// Physics2D.autoSyncTransforms). A collider moved within one physics step is
// found at its new place from the next step on.
//
// Subclasses: BoxCollider2D, PolygonCollider2D, EdgeCollider2D,
// CircleCollider2D, CapsuleCollider2D.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Behaviour.h"

class b2Body;
class b2Shape;

namespace engine {

class Physics2DWorld;

class Collider2D : public Behaviour {
 public:
  Vector2 offset() const { return offset_; }
  void set_offset(Vector2 o);
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool t) { isTrigger_ = t; }

  // Whether the world point lies inside the shape (edges contain nothing).
  bool OverlapPoint(Vector2 point);
  // Whether the two colliders' shapes overlap, unless their layers ignore
  // each other (Physics2D::IgnoreLayerCollision). False when either is off.
  bool IsTouching(Collider2D* other);

  // Used by the physics world.
  b2Body* body() const { return body_; }
  int placedLayer() const { return placedLayer_; }
  void Place(Physics2DWorld& physics, bool force);
  void RemoveBody();

 protected:
  Collider2D() = default;
  void OnEnable() override;
  void OnDisable() override;
  // Rebuilds the shape now (a field of it changed).
  void ShapeChanged();
  // Hands each part of the shape, in body space (scaled by `scale`, shifted
  // by `offset`), to `add`. A subclass with nothing to add (a degenerate
  // size) adds nothing and is never hit.
  virtual void BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const = 0;

 private:
  void CreateFixtures();
  // Puts the shape's parts into the cast tree of its placed layer again.
  void IndexShapes();

  Vector2 offset_;
  bool isTrigger_ = false;
  b2Body* body_ = nullptr;
  Physics2DWorld* physics_ = nullptr;
  Vector3 placedPosition_;
  float placedAngle_ = 0;
  Vector2 placedScale_{1, 1};
  int placedLayer_ = 0;
  std::vector<std::pair<int, int32_t>> castEntries_;  // (layer, proxy) in the physics world's cast trees
};

}  // namespace engine
