/*
 * Keeps a static Box2D body in step with an enabled collider's object. OnEnable registers the
 * collider with the world's Physics2DWorld and calls Place, which creates the body the first time
 * and afterwards moves it or rebuilds its fixtures. The placed fields remember what was last
 * applied, so Place can choose the cheapest update. CreateFixtures gets the parts from the
 * subclass through BuildShapes, and a change of parts, place or layer ends in IndexShapes, which
 * keeps the cast trees matching the body.
 */
#include "engine/physics2d/Collider2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>

#include "engine/physics2d/Physics2DWorld.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"

namespace engine {

namespace {
bool SameVector3Exactly(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
}  // namespace

void Collider2D::set_offset(Vector2 o) {
  offset_ = o;
  ShapeChanged();
}

void Collider2D::OnEnable() {
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) return;
  physics_ = &w->Service<Physics2DWorld>();
  physics_->Add(this);
  Place(*physics_, true);
}

void Collider2D::OnDisable() {
  if (!physics_) return;
  // Must come before physics_ is cleared, because RemoveBody needs it to reach the cast trees and
  // the Box2D world.
  RemoveBody();
  physics_->Remove(this);
  physics_ = nullptr;
}

void Collider2D::RemoveBody() {
  if (body_ && physics_) {
    // Goes before DestroyBody: the cast trees refer to fixture proxies, which are freed along with
    // the body.
    physics_->IndexShapes(nullptr, placedLayer_, castEntries_);
    physics_->world().DestroyBody(body_);
  }
  body_ = nullptr;
}

void Collider2D::IndexShapes() {
  if (physics_) physics_->IndexShapes(body_, placedLayer_, castEntries_);
}

void Collider2D::ShapeChanged() {
  // Without a body there is nothing to rebuild; the first Place reads the current fields anyway.
  if (physics_ && body_) {
    CreateFixtures();
    physics_->MarkDirty();
  }
}

void Collider2D::CreateFixtures() {
  for (b2Fixture* f = body_->GetFixtureList(); f;) {
    // Read before the fixture is destroyed, since its link goes with it.
    b2Fixture* next = f->GetNext();
    body_->DestroyFixture(f);
    f = next;
  }
  // A shape at no finite place has no parts until it gets one.
  if (!std::isfinite(offset_.x) || !std::isfinite(offset_.y) || !std::isfinite(placedScale_.x) ||
      !std::isfinite(placedScale_.y) || !std::isfinite(placedPosition_.x) || !std::isfinite(placedPosition_.y) ||
      !std::isfinite(placedAngle_)) {
    // Still needed with no parts left, as the cast entries of the fixtures just destroyed must be
    // replaced.
    IndexShapes();
    return;
  }
  BuildShapes(placedScale_, [this](const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    def.isSensor = true;  // nothing is simulated: the shapes are only queried
    // Lets a query get from a fixture back to its collider (ColliderOfFixture in Physics2D.cpp).
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // The layer rides in the fixture (its group, unused without a
    // simulation), so a cast tests it without visiting the collider.
    def.filter.groupIndex = static_cast<int16>(placedLayer_);
    body_->CreateFixture(&def);
  });
  IndexShapes();
}

void Collider2D::Place(Physics2DWorld& physics, bool force) {
  const Transform* t = transform();
  if (!t) return;
  const Vector3 position = t->position();
  const float angle = t->rotation().eulerAngles().z * kDegreesToRadians;
  const Vector3 s3 = t->lossyScale();
  const Vector2 scale{s3.x, s3.y};
  const int layer = gameObject()->layer();
  const bool layerChanged = layer != placedLayer_;
  if (layerChanged && body_) {
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
      b2Filter filter = f->GetFilterData();
      filter.groupIndex = static_cast<int16>(layer);
      f->SetFilterData(filter);
    }
  }
  // Set before CreateFixtures or IndexShapes runs, because both use it as the layer of the parts.
  placedLayer_ = layer;
  const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(angle);
  if (!body_) {
    b2BodyDef def;
    def.type = b2_staticBody;
    // At a non-finite place the body stays at Box2D's default origin, and CreateFixtures gives it
    // no parts to be hit there.
    if (finite) {
      def.position.Set(position.x, position.y);
      def.angle = angle;
    }
    body_ = physics.world().CreateBody(&def);
    placedPosition_ = position;
    placedAngle_ = angle;
    placedScale_ = scale;
    CreateFixtures();
    return;
  }
  // Worked out before the placed fields are overwritten below.
  const bool wasFinite = std::isfinite(placedPosition_.x) && std::isfinite(placedPosition_.y) &&
                         std::isfinite(placedAngle_);
  const bool moved = !SameVector3Exactly(position, placedPosition_) || angle != placedAngle_;
  placedPosition_ = position;
  placedAngle_ = angle;
  if (moved && finite) body_->SetTransform(b2Vec2(position.x, position.y), angle);
  // Scale is baked into the shapes, so a new scale needs new fixtures, while a plain move needs
  // only the body transform and fresh cast entries. Going from a finite place to a non-finite one,
  // or back, also rebuilds, because the parts have to vanish or return.
  if (force || scale.x != placedScale_.x || scale.y != placedScale_.y || (moved && finite != wasFinite)) {
    placedScale_ = scale;
    CreateFixtures();
  } else if (layerChanged || (moved && finite)) {
    IndexShapes();
  }
}

bool Collider2D::OverlapPoint(Vector2 point) {
  if (!body_ || !physics_) return false;
  physics_->SyncIfNeeded();
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
    if (f->TestPoint(b2Vec2(point.x, point.y))) return true;
  return false;
}

bool Collider2D::IsTouching(Collider2D* other) {
  if (!other || other == this || !body_ || !other->body_ || !physics_) return false;
  // Syncing comes first so that the layers and transforms read below are current.
  physics_->SyncIfNeeded();
  if (physics_->Ignores(placedLayer_, other->placedLayer_)) return false;
  for (b2Fixture* a = body_->GetFixtureList(); a; a = a->GetNext())
    for (b2Fixture* b = other->body_->GetFixtureList(); b; b = b->GetNext())
      if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, body_->GetTransform(), other->body_->GetTransform()))
        return true;
  return false;
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Collider2D>("engine", "Collider2D")
      .Base<Behaviour>()
      .Property("offset", &Collider2D::offset, &Collider2D::set_offset)
      .Property("isTrigger", &Collider2D::isTrigger, &Collider2D::set_isTrigger)
      .Method("OverlapPoint", &Collider2D::OverlapPoint, {"point"})
      .Method("IsTouching", &Collider2D::IsTouching, {"collider"});
}
