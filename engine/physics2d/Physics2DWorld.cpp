#include "engine/physics2d/Physics2DWorld.h"

#include <algorithm>

#include "engine/physics2d/Collider2D.h"
#include "engine/world/World.h"

namespace engine {

Physics2DWorld::Physics2DWorld() : world_(b2Vec2(0, 0)) {}

Physics2DWorld::~Physics2DWorld() {
  // Colliders still listed (a world torn down out of order) forget their bodies.
  for (Collider2D* c : colliders_) c->RemoveBody();
}

Physics2DWorld* Physics2DWorld::Current() {
  World* w = World::Current();
  return w ? &w->Service<Physics2DWorld>() : nullptr;
}

void Physics2DWorld::Add(Collider2D* c) {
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
  dirty_ = false;
  for (Collider2D* c : colliders_) c->Place(*this, false);
}

bool Physics2DWorld::Ignores(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return false;
  return (ignore_[layer1] >> layer2) & 1u;
}

void Physics2DWorld::SetIgnore(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return;
  if (ignore) {
    ignore_[layer1] |= 1u << layer2;
    ignore_[layer2] |= 1u << layer1;
  } else {
    ignore_[layer1] &= ~(1u << layer2);
    ignore_[layer2] &= ~(1u << layer1);
  }
}

}  // namespace engine
