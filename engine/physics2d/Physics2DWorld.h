#pragma once
// Physics2DWorld: a world's 2D physics state (World::Service): the Box2D
// world that holds one static body per enabled collider, a cast tree per
// layer, the layer collision matrix and the sync bookkeeping. Internal to the
// physics2d module; callers use Physics2D and the colliders.
//
// Cast trees: line casts walk only the trees of the layers in their mask, so
// a cast against one layer never visits the shapes of the others (Box2D's
// broad phase keeps every layer in one tree). Each collider keeps its shapes'
// entries in the tree of its placed layer up to date (IndexShapes).
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_world.h>

#include <cstdint>
#include <utility>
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

  // Replaces `entries` (layer, tree proxy) with one entry per part of
  // `body`'s fixtures in the tree of `layer` (none for a layer outside 0-31,
  // which no mask sees). A null body only drops the entries.
  void IndexShapes(b2Body* body, int layer, std::vector<std::pair<int, int32>>& entries);
  // The tree of one layer (0-31); its user data are b2FixtureProxy pointers.
  const b2DynamicTree& castTree(int layer) const { return castTrees_[layer]; }
  // The layers whose tree holds anything, one bit a layer.
  uint32_t castLayers() const { return castLayers_; }

  bool Ignores(int layer1, int layer2) const;
  void SetIgnore(int layer1, int layer2, bool ignore);

  bool autoSync = false;
  long long casts = 0;

 private:
  b2World world_;
  std::vector<Collider2D*> colliders_;
  b2DynamicTree castTrees_[32];
  int castEntries_[32] = {};
  uint32_t castLayers_ = 0;
  uint32_t ignore_[32] = {};
  bool dirty_ = false;
  long long syncedFrame_ = -1;
  double syncedFixedTime_ = -1;
  bool syncedInFixedStep_ = false;
};

}  // namespace engine
