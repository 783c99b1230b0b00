#pragma once
// Physics2DWorld: a world's 2D physics state (World::Service): the Box2D
// world that holds one static body per enabled collider, the layer
// collision matrix and the sync bookkeeping. Internal to the physics2d
// module; callers use Physics2D and the colliders.
#include <box2d/b2_world.h>

#include <cstdint>
#include <vector>

namespace engine {

class Collider2D;
class World;

class Physics2DWorld {
 public:
  Physics2DWorld();
  ~Physics2DWorld();
  Physics2DWorld(const Physics2DWorld&) = delete;
  Physics2DWorld& operator=(const Physics2DWorld&) = delete;

  // The state of the current world; null without one.
  static Physics2DWorld* Current();

  b2World& world() { return world_; }
  void Add(Collider2D* c);
  void Remove(Collider2D* c);
  void MarkDirty() { dirty_ = true; }
  // Places the colliders if the frame or physics step changed since the
  // last sync, something was marked dirty, or auto-sync is on.
  void SyncIfNeeded();
  void SyncAll();

  bool Ignores(int layer1, int layer2) const;
  void SetIgnore(int layer1, int layer2, bool ignore);

  bool autoSync = false;
  long long casts = 0;

 private:
  b2World world_;
  std::vector<Collider2D*> colliders_;
  uint32_t ignore_[32] = {};
  bool dirty_ = false;
  long long syncedFrame_ = -1;
  double syncedFixedTime_ = -1;
  bool syncedInFixedStep_ = false;
};

}  // namespace engine
