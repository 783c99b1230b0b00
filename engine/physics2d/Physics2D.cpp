/*
 * Answers casts and overlap tests for the current world. Each query brings the colliders up to
 * date through SyncIfNeeded before it reads any Box2D structure. Casts with a length walk the
 * per-layer cast trees in Physics2DWorld, while point tests and OverlapCollider search Box2D's own
 * broad phase, which mixes the layers, and so check the mask themselves. Fixtures found either way
 * lead back to their collider through the user data set in Collider2D::CreateFixtures. Without a
 * current world, queries report nothing and settings are not stored.
 */
#include "engine/physics2d/Physics2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_fixture.h>

#include <bit>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {

Collider2D* ColliderOfFixture(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

bool LayerInMask(int layer, int mask) {
  // The range check comes first because a shift by a negative amount or by 32 and more is
  // undefined.
  return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u) != 0;
}

// Walks one layer's cast tree along the segment: the first fixture the
// segment starts in wins at once; otherwise the nearest crossing. The tree
// holds only fixtures of a layer in the mask.
struct SegmentCastVisitor {
  const b2DynamicTree* tree;
  b2Vec2 start;
  b2Fixture* best = nullptr;
  float fraction = 1;
  b2Vec2 normal{0, 0};

  // The return value steers Box2D's tree walk: 0 ends it, and a positive value becomes the new
  // length limit. Returning the hit's fraction therefore means that later fixtures can only
  // replace it from no farther away, while returning input.maxFraction after a miss changes
  // nothing.
  float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(tree->GetUserData(proxyId));
    b2Fixture* f = proxy->fixture;
    // The start lies in a shape only if it lies in the shape's box, which is cheaper to ask.
    const b2AABB& box = proxy->aabb;
    const bool startInBox = start.x >= box.lowerBound.x && start.x <= box.upperBound.x &&
                            start.y >= box.lowerBound.y && start.y <= box.upperBound.y;
    // Needed beside RayCast, which reports no hit on a circle or polygon when the segment starts
    // inside it.
    if (startInBox && f->TestPoint(start)) {
      best = f;
      fraction = 0;
      normal = b2Vec2(0, 0);
      return 0;  // nothing comes before the start
    }
    b2RayCastOutput out;
    if (!f->RayCast(&out, input, proxy->childIndex)) return input.maxFraction;
    best = f;
    fraction = out.fraction;
    normal = out.normal;
    return out.fraction;
  }
};

struct PointQueryVisitor {
  const b2BroadPhase* broadPhase;
  b2Vec2 point;
  int mask;
  b2Fixture* found = nullptr;

  // Returning true lets the search go on and false ends it, so the first match in the broad
  // phase's order is kept.
  bool QueryCallback(int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
    b2Fixture* f = proxy->fixture;
    if (!LayerInMask(f->GetFilterData().groupIndex, mask) || !f->TestPoint(point)) return true;
    found = f;
    return false;
  }
};

}  // namespace

RaycastHit2D Physics2D::Linecast(Vector2 start, Vector2 end, int layerMask) {
  RaycastHit2D hit;
  LinecastInto(hit, start, end, layerMask);
  return hit;
}

bool Physics2D::LinecastInto(RaycastHit2D& hit, Vector2 start, Vector2 end, int layerMask) {
  Physics2DWorld* physics = Physics2DWorld::Current();
  if (!physics || !std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) {
    // Clears what the caller's hit held from an earlier cast, so a failed cast never leaves an old
    // collider behind.
    hit = RaycastHit2D();
    return false;
  }
  // Has to precede the tree walk, since placing colliders can move bodies and replace fixtures.
  physics->SyncIfNeeded();
  ++physics->casts;
  SegmentCastVisitor visitor{nullptr, b2Vec2(start.x, start.y)};
  b2RayCastInput input;
  input.p1 = b2Vec2(start.x, start.y);
  input.p2 = b2Vec2(end.x, end.y);
  input.maxFraction = 1;
  const Vector2 delta = end - start;
  const float length = delta.magnitude();
  // Box2D's tree ray cast requires a segment with some length, so a zero-length one becomes a
  // point query below.
  if (length > 0) {
    // Layer by layer, each tree cut short at the nearest hit so far.
    for (uint32_t layers = physics->castLayers() & static_cast<uint32_t>(layerMask); layers; layers &= layers - 1) {
      // Takes the lowest layer left, and the loop step then clears that bit: layers 0b100100
      // visits tree 2, then tree 5.
      visitor.tree = &physics->castTree(std::countr_zero(layers));
      visitor.tree->RayCast(&visitor, input);
      // The best hit carries over from tree to tree, so this skips only while no layer has been
      // hit yet.
      if (!visitor.best) continue;
      // No other layer can offer anything nearer than the start.
      if (visitor.fraction == 0) break;
      // A hit at 0.4 in one layer limits the remaining trees to the first 40 percent of the
      // segment.
      input.maxFraction = visitor.fraction;
    }
  } else {
    const b2BroadPhase& bp = physics->world().GetContactManager().m_broadPhase;
    PointQueryVisitor point{&bp, input.p1, layerMask};
    b2AABB box;
    // A box without extent finds the fixtures whose broad-phase box covers the point; the visitor
    // then tests the exact shape.
    box.lowerBound = box.upperBound = input.p1;
    bp.Query(&point, box);
    visitor.best = point.found;
    visitor.fraction = 0;
  }
  if (!visitor.best) {
    hit = RaycastHit2D();
    return false;
  }
  // The same collider as last time keeps its reference: no count changes.
  if (Collider2D* c = ColliderOfFixture(visitor.best); hit.collider.raw() != c) hit.collider = Ref<Collider2D>(c);
  hit.fraction = visitor.fraction;
  // From (0, 0) to (10, 0) with fraction 0.3, the point is (3, 0) and the distance 3.
  hit.point = start + delta * visitor.fraction;
  hit.distance = length * visitor.fraction;
  // A hit at the start has no usable surface normal, so it faces back along the segment: a cast to
  // the right gives (-1, 0). A zero-length segment has no direction either and gets a zero normal.
  hit.normal = visitor.fraction == 0 ? (length > 0 ? -(delta / length) : Vector2())
                                     : Vector2(visitor.normal.x, visitor.normal.y);
  return true;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
  // The negated test rejects NaN as well as negative distances. A distance of 0 is allowed and
  // becomes a point test at the origin.
  if (!(distance >= 0) || !std::isfinite(distance)) return {};
  return Linecast(origin, origin + direction.normalized() * distance, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  Physics2DWorld* physics = Physics2DWorld::Current();
  if (!physics || !std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
  physics->SyncIfNeeded();
  const b2BroadPhase& bp = physics->world().GetContactManager().m_broadPhase;
  PointQueryVisitor visitor{&bp, b2Vec2(point.x, point.y), layerMask};
  b2AABB box;
  box.lowerBound = box.upperBound = visitor.point;
  bp.Query(&visitor, box);
  return visitor.found ? ColliderOfFixture(visitor.found) : nullptr;
}

// Works in two steps: the broad phase collects candidates by box, then IsTouching decides by exact
// shape and the layer matrix. Collecting first means the tree search is over before IsTouching,
// which may sync transforms again, is called.
std::vector<Collider2D*> Physics2D::OverlapCollider(Collider2D* collider, int layerMask) {
  std::vector<Collider2D*> out;
  Physics2DWorld* physics = Physics2DWorld::Current();
  if (!physics || !collider || !collider->body()) return out;
  physics->SyncIfNeeded();
  const b2BroadPhase& bp = physics->world().GetContactManager().m_broadPhase;
  struct Candidates {
    const b2BroadPhase* broadPhase;
    std::vector<Collider2D*>* found;
    bool QueryCallback(int32 proxyId) {
      auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
      // The same collider can be added several times, once for each pair of fixtures whose boxes
      // meet; a capsule alone may have three. It can also be the queried collider itself. The loop
      // below drops both.
      found->push_back(ColliderOfFixture(proxy->fixture));
      return true;
    }
  };
  std::vector<Collider2D*> candidates;
  Candidates visitor{&bp, &candidates};
  for (b2Fixture* f = collider->body()->GetFixtureList(); f; f = f->GetNext())
    bp.Query(&visitor, f->GetAABB(0));
  for (Collider2D* c : candidates) {
    // These cheap checks run before the fixture-by-fixture test in IsTouching.
    if (c == collider || !LayerInMask(c->placedLayer(), layerMask)) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    if (collider->IsTouching(c)) out.push_back(c);
  }
  return out;
}

void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  // The range is checked even without a world, so a bad layer number is logged either way.
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) {
    Debug::LogError(Format("Physics2D: there is no layer pair {0}, {1} (layers are 0 to 31)", layer1, layer2));
    return;
  }
  if (Physics2DWorld* physics = Physics2DWorld::Current()) physics->SetIgnore(layer1, layer2, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
  Physics2DWorld* physics = Physics2DWorld::Current();
  // Without a world no pair counts as ignored.
  return physics && physics->Ignores(layer1, layer2);
}

void Physics2D::SyncTransforms() {
  if (Physics2DWorld* physics = Physics2DWorld::Current()) physics->SyncAll();
}

bool Physics2D::autoSyncTransforms() {
  Physics2DWorld* physics = Physics2DWorld::Current();
  return physics && physics->autoSync;
}

void Physics2D::SetAutoSyncTransforms(bool on) {
  if (Physics2DWorld* physics = Physics2DWorld::Current()) physics->autoSync = on;
}

long long Physics2D::castCount() {
  Physics2DWorld* physics = Physics2DWorld::Current();
  // The count belongs to the world, so it starts over with another one. Casts turned away for
  // non-finite input are not in it, but zero-length ones are.
  return physics ? physics->casts : 0;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RaycastHit2D>("engine", "RaycastHit2D")
      .Constructor<>()
      .Property("collider", [](const RaycastHit2D& h) { return h.collider.get(); })
      .Property("transform", &RaycastHit2D::transform)
      .Field("point", &RaycastHit2D::point)
      .Field("normal", &RaycastHit2D::normal)
      .Field("distance", &RaycastHit2D::distance)
      .Field("fraction", &RaycastHit2D::fraction);
  ClassBuilder<Physics2D>("engine", "Physics2D")
      .Static()
      .Constant("IgnoreRaycastLayer", Physics2D::IgnoreRaycastLayer)
      .Constant("DefaultRaycastLayers", Physics2D::DefaultRaycastLayers)
      .Constant("AllLayers", Physics2D::AllLayers)
      .Method("Linecast", &Physics2D::Linecast, {"start", "end", Arg("layerMask", Physics2D::DefaultRaycastLayers)})
      .Method("Raycast", &Physics2D::Raycast,
              {"origin", "direction", "distance", Arg("layerMask", Physics2D::DefaultRaycastLayers)})
      .Method("OverlapPoint", &Physics2D::OverlapPoint, {"point", Arg("layerMask", Physics2D::DefaultRaycastLayers)})
      .Method("OverlapCollider", &Physics2D::OverlapCollider, {"collider", Arg("layerMask", Physics2D::AllLayers)})
      .Method("IgnoreLayerCollision", &Physics2D::IgnoreLayerCollision,
              {"layer1", "layer2", Arg("ignore", true)})
      .Method("GetIgnoreLayerCollision", &Physics2D::GetIgnoreLayerCollision, {"layer1", "layer2"})
      .Method("SyncTransforms", &Physics2D::SyncTransforms)
      .StaticProperty("autoSyncTransforms", &Physics2D::autoSyncTransforms, &Physics2D::SetAutoSyncTransforms);
}
