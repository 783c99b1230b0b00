/*
 * Keeps the Box2D side of the 2D colliders in step with the scene. Colliders register in a list,
 * and a sync pass calls Place on each of them when the time stamps, the dirty flag or auto-sync
 * ask for it. IndexShapes mirrors a body's fixtures into one cast tree per layer, with counts and
 * a bit mask telling which trees hold entries. Ignored layer pairs live apart in a symmetric bit
 * matrix.
 */
#include "engine/physics2d/Physics2DWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <algorithm>

#include "engine/physics2d/Collider2D.h"
#include "engine/world/CachedService.h"
#include "engine/world/World.h"

namespace engine {

Physics2DWorld::Physics2DWorld() : world_(b2Vec2(0, 0)) {}

Physics2DWorld::~Physics2DWorld() {
  CachedService<Physics2DWorld>::Forget(this);
  // Colliders still listed (a world torn down out of order) forget their bodies.
  for (Collider2D* c : colliders_) c->RemoveBody();
}

Physics2DWorld* Physics2DWorld::Current() { return CachedService<Physics2DWorld>::Get(); }

void Physics2DWorld::Add(Collider2D* c) {
  // Adding a collider twice keeps one list entry, so a sync places it once, but still marks the
  // state dirty.
  if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
  dirty_ = true;
}

void Physics2DWorld::Remove(Collider2D* c) { std::erase(colliders_, c); }

void Physics2DWorld::SyncIfNeeded() {
  World* w = World::Current();
  if (!w) return;
  const TimeState& t = w->time();
  if (!autoSync && !dirty_ && t.frameCount == syncedFrame_ && t.fixedTime == syncedFixedTime_ &&
      t.inFixedStep == syncedInFixedStep_)
    return;
  syncedFrame_ = t.frameCount;
  syncedFixedTime_ = t.fixedTime;
  syncedInFixedStep_ = t.inFixedStep;
  SyncAll();
}

void Physics2DWorld::SyncAll() {
  // Cleared before the loop, so a MarkDirty made while placing survives and triggers the next
  // sync.
  dirty_ = false;
  for (Collider2D* c : colliders_) c->Place(*this, false);
}

void Physics2DWorld::IndexShapes(b2Body* body, int layer, std::vector<std::pair<int, int32>>& entries) {
  // Entries remember the layer they were filed under, so a collider that changed layer is removed
  // from its old tree, not the new one.
  for (const auto& [oldLayer, proxy] : entries) {
    castTrees_[oldLayer].DestroyProxy(proxy);
    if (--castEntries_[oldLayer] == 0) castLayers_ &= ~(1u << oldLayer);
  }
  entries.clear();
  if (!body || layer < 0 || layer >= 32) return;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    const int32 parts = f->GetShape()->GetChildCount();
    for (int32 i = 0; i < parts; ++i) {
      // GetAABB hands out the fixture's own broad-phase proxy (its box is the
      // proxy's first member), which stays put while the fixture lives.
      const b2AABB& box = f->GetAABB(i);
      auto* proxy = reinterpret_cast<b2FixtureProxy*>(const_cast<b2AABB*>(&box));
      entries.emplace_back(layer, castTrees_[layer].CreateProxy(box, proxy));
      ++castEntries_[layer];
      castLayers_ |= 1u << layer;
    }
  }
}

bool Physics2DWorld::Ignores(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return false;
  return (ignore_[layer1] >> layer2) & 1u;
}

void Physics2DWorld::SetIgnore(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return;
  if (ignore) {
    // Both rows are written, so the order of the arguments never matters: layers 3 and 5 set bit 5
    // of row 3 and bit 3 of row 5.
    ignore_[layer1] |= 1u << layer2;
    ignore_[layer2] |= 1u << layer1;
  } else {
    ignore_[layer1] &= ~(1u << layer2);
    ignore_[layer2] &= ~(1u << layer1);
  }
}

}  // namespace engine
