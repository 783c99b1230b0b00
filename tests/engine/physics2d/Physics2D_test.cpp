#include "engine/physics2d/Physics2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CapsuleCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/EdgeCollider2D.h"
#include "engine/physics2d/LayerMask.h"
#include "engine/physics2d/PolygonCollider2D.h"
#include "engine/render/DebugDraw.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

class Physics2DTest : public ::testing::Test {
 protected:
  template <typename C>
  C* Add(const char* name, Vector2 at, int layer = 0) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position({at.x, at.y, 0});
    go->set_layer(layer);
    return go->AddComponent<C>();
  }
  World world;
};

// Every shape kind, cast at from the left along y = 0: where each is met.
TEST_F(Physics2DTest, LinecastReportsTheFirstColliderOfEachShapeAndWhereItIsMet) {
  struct Case {
    const char* what;
    std::function<Collider2D*()> make;
    float hitX;
  };
  const Case cases[] = {
      {"box", [&] { return Add<BoxCollider2D>("Box", {5, 0}); }, 4.5f},
      {"scaled box", [&] {
         auto* b = Add<BoxCollider2D>("Box", {5, 0});
         b->transform()->set_localScale({-3, 1, 1});  // a mirrored object keeps its shape
         return b;
       }, 3.5f},
      {"circle", [&] { return Add<CircleCollider2D>("Circle", {5, 0}); }, 4.5f},
      {"capsule lying", [&] {
         auto* c = Add<CapsuleCollider2D>("Capsule", {5, 0});
         c->set_size({2, 0.5f});
         c->set_direction(CapsuleDirection2D::Horizontal);
         return c;
       }, 4.0f},
      {"polygon", [&] {
         auto* p = Add<PolygonCollider2D>("Slope", {4, -1});
         p->set_points({{0, 0}, {2, 0}, {2, 2}});  // rises to the right: met where y = 0 crosses it
         return p;
       }, 5.0f},
      {"edge", [&] {
         auto* e = Add<EdgeCollider2D>("Wall", {0, 0});
         e->set_points({{4.25f, -1}, {4.25f, 1}});
         return e;
       }, 4.25f},
      {"offset box", [&] {
         auto* b = Add<BoxCollider2D>("Box", {0, 0});
         b->set_offset({6, 0});
         return b;
       }, 5.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Collider2D* collider = c.make();
    RaycastHit2D hit = Physics2D::Linecast({0, 0}, {10, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider.get(), collider);
    EXPECT_NEAR(hit.point.x, c.hitX, 1e-4);
    EXPECT_NEAR(hit.point.y, 0, 1e-4);
    EXPECT_NEAR(hit.fraction, c.hitX / 10, 1e-5);
    EXPECT_NEAR(hit.distance, c.hitX, 1e-4);
    Object::DestroyImmediate(collider->gameObject());
    EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}));
  }
}

TEST_F(Physics2DTest, TheNearestColliderOnTheMaskWins) {
  Add<BoxCollider2D>("Far", {8, 0}, 8);
  Add<BoxCollider2D>("Near", {3, 0}, 9);
  Add<BoxCollider2D>("IgnoreRaycast", {1, 0}, 2);
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}).collider->name(), "Near");
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 8).collider->name(), "Far");
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 7));
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}, Physics2D::AllLayers).collider->name(), "IgnoreRaycast");
  // Too short to reach anything.
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {2, 0}));
  // The other way round the far one comes first.
  EXPECT_EQ(Physics2D::Linecast({10, 0}, {0, 0}).collider->name(), "Far");
}

TEST_F(Physics2DTest, ASegmentStartingInsideAColliderHitsItAtTheStart) {
  Add<BoxCollider2D>("Ground", {0, 0})->set_size({4, 2});
  RaycastHit2D hit = Physics2D::Linecast({0.5f, 0.5f}, {0.5f, -3});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.fraction, 0);
  EXPECT_FLOAT_EQ(hit.point.y, 0.5f);
  EXPECT_FLOAT_EQ(hit.normal.y, 1);  // back along the segment
  // A zero-length segment finds only what it starts in.
  EXPECT_TRUE(Physics2D::Linecast({0.5f, 0.5f}, {0.5f, 0.5f}));
  EXPECT_FALSE(Physics2D::Linecast({5, 5}, {5, 5}));
}

TEST_F(Physics2DTest, CollidersFollowTheirObjectsFromTheNextQueryOfAFrameOrStep) {
  auto* box = Add<BoxCollider2D>("Box", {5, 0});
  ASSERT_TRUE(Physics2D::Linecast({0, 0}, {10, 0}));
  box->transform()->set_position({5, 10, 0});
  Physics2D::SyncTransforms();
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}));
  box->transform()->set_position({5, 0, 0});
  world.Step(0.02);  // a new frame places it again
  EXPECT_TRUE(Physics2D::Linecast({0, 0}, {10, 0}));
  box->transform()->set_eulerAngles({0, 0, 45});  // a box turned 45 degrees is met at its corner
  Physics2D::SyncTransforms();
  EXPECT_NEAR(Physics2D::Linecast({0, 0}, {10, 0}).point.x, 5 - std::sqrt(0.5f), 1e-4);
  box->set_enabled(false);
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}));
  box->set_enabled(true);
  box->gameObject()->SetActive(false);
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}));
}

// Casts look layer by layer: what a collider's layer, shape or life changes
// must reach the layer it is looked for on, and the nearest hit of all layers wins.
TEST_F(Physics2DTest, CastsFollowLayerShapeAndLifeChangesAcrossLayers) {
  auto* box = Add<BoxCollider2D>("Box", {5, 0}, 8);
  EXPECT_TRUE(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 8));
  box->gameObject()->set_layer(9);
  Physics2D::SyncTransforms();
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 8));
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 9).collider.get(), box);
  box->gameObject()->set_layer(40);  // no mask sees a layer past 31
  Physics2D::SyncTransforms();
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, Physics2D::AllLayers));
  box->gameObject()->set_layer(9);
  Physics2D::SyncTransforms();
  box->set_size({4, 1});  // a new shape is met at its new side
  EXPECT_FLOAT_EQ(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 9).point.x, 3);
  // A crossing on a lower layer loses to a nearer one on a higher layer, and
  // both lose to a collider on a third layer that the segment starts in.
  Add<BoxCollider2D>("Lower", {7, 0}, 1);
  auto* around = Add<BoxCollider2D>("Around", {0, 0}, 12);
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}, (1 << 1) | (1 << 9)).collider.get(), box);
  RaycastHit2D start = Physics2D::Linecast({0, 0}, {10, 0}, (1 << 1) | (1 << 9) | (1 << 12));
  EXPECT_EQ(start.collider.get(), around);
  EXPECT_EQ(start.fraction, 0);
  box->transform()->set_position({5, 10, 0});  // found at its new place only
  Physics2D::SyncTransforms();
  EXPECT_EQ(Physics2D::Linecast({0, 10}, {10, 10}, 1 << 9).collider.get(), box);
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 9));
  Object::DestroyImmediate(around->gameObject());
  Object::DestroyImmediate(box);
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}, Physics2D::AllLayers).collider->name(), "Lower");
}

// A kept hit cast into again is rewritten whole: another collider, the same
// one elsewhere, or a miss that leaves it empty.
TEST_F(Physics2DTest, LinecastIntoRewritesTheWholeHit) {
  auto* near = Add<BoxCollider2D>("Near", {3, 0});
  auto* far = Add<BoxCollider2D>("Far", {8, 0});
  RaycastHit2D hit;
  ASSERT_TRUE(Physics2D::LinecastInto(hit, {0, 0}, {10, 0}));
  EXPECT_EQ(hit.collider.get(), near);
  ASSERT_TRUE(Physics2D::LinecastInto(hit, {10, 0}, {0, 0}));
  EXPECT_EQ(hit.collider.get(), far);
  EXPECT_FLOAT_EQ(hit.point.x, 8.5f);
  ASSERT_TRUE(Physics2D::LinecastInto(hit, {10, 0.25f}, {0, 0.25f}));
  EXPECT_EQ(hit.collider.get(), far);
  EXPECT_FLOAT_EQ(hit.point.y, 0.25f);
  EXPECT_FLOAT_EQ(hit.distance, 1.5f);
  EXPECT_FALSE(Physics2D::LinecastInto(hit, {0, 5}, {10, 5}));
  EXPECT_FALSE(hit);
  EXPECT_EQ(hit.point.x, 0);
  EXPECT_EQ(hit.distance, 0);
  ASSERT_TRUE(Physics2D::LinecastInto(hit, {0, 0}, {10, 0}));
  EXPECT_FALSE(Physics2D::LinecastInto(hit, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}));
  EXPECT_FALSE(hit);
}

TEST_F(Physics2DTest, PointTestsSeeInsidesButNotEdges) {
  auto* circle = Add<CircleCollider2D>("Circle", {0, 0}, 8);
  auto* edge = Add<EdgeCollider2D>("Edge", {0, 0});
  EXPECT_TRUE(circle->OverlapPoint({0.3f, 0.3f}));
  EXPECT_FALSE(circle->OverlapPoint({0.5f, 0.5f}));
  EXPECT_FALSE(edge->OverlapPoint({0, 0}));
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0}), circle);
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0}, 1 << 0), nullptr);
  auto* capsule = Add<CapsuleCollider2D>("Capsule", {5, 0});
  EXPECT_TRUE(capsule->OverlapPoint({5, 0.4f}));     // inside the top end
  EXPECT_FALSE(capsule->OverlapPoint({5.24f, 0.45f}));  // beside the round end
}

TEST_F(Physics2DTest, TheLayerMatrixDecidesWhichLayersTouch) {
  auto* a = Add<BoxCollider2D>("A", {0, 0}, 6);
  auto* b = Add<BoxCollider2D>("B", {0.5f, 0}, 8);
  auto* c = Add<CircleCollider2D>("C", {-0.5f, 0}, 9);
  Add<BoxCollider2D>("Far", {10, 0}, 8);
  EXPECT_TRUE(a->IsTouching(b));
  EXPECT_EQ(Physics2D::OverlapCollider(a).size(), 2u);
  Physics2D::IgnoreLayerCollision(8, 6);
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(6, 8));
  EXPECT_FALSE(a->IsTouching(b));
  EXPECT_TRUE(a->IsTouching(c));
  ASSERT_EQ(Physics2D::OverlapCollider(a).size(), 1u);
  EXPECT_EQ(Physics2D::OverlapCollider(a)[0], c);
  // Casts do not care.
  EXPECT_TRUE(Physics2D::Linecast({0.6f, 3}, {0.6f, -3}, 1 << 8));
  Physics2D::IgnoreLayerCollision(6, 8, false);
  EXPECT_TRUE(a->IsTouching(b));
  tolva::test::LogCapture log;
  Physics2D::IgnoreLayerCollision(6, 40);
  EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Physics2DTest, LayersAreLookedUpByName) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Map"), -1);
  ASSERT_TRUE(LayerMask::SetLayerName(8, "Map"));
  ASSERT_TRUE(LayerMask::SetLayerName(9, "Edge"));
  EXPECT_EQ(LayerMask::GetMask({"Map", "Edge", "Nowhere"}), (1 << 8) | (1 << 9));
  EXPECT_EQ(LayerMask::LayerToName(9), "Edge");
  tolva::test::LogCapture log;
  EXPECT_FALSE(LayerMask::SetLayerName(10, "Map"));  // names are unique
  EXPECT_FALSE(LayerMask::SetLayerName(32, "Top"));
  EXPECT_EQ(log.Errors().size(), 2u);
  World fresh;  // names belong to their world
  EXPECT_EQ(LayerMask::NameToLayer("Map"), -1);
}

TEST_F(Physics2DTest, DegenerateAndNonFiniteInputsHitNothingAndDoNotCrash) {
  auto* flat = Add<PolygonCollider2D>("Flat", {5, 0});
  flat->set_points({{0, -1}, {0, 0}, {0, 1}});  // on one line
  auto* tiny = Add<BoxCollider2D>("Tiny", {5, 0});
  tiny->set_size({0, 1});
  auto* nan = Add<CircleCollider2D>("NaN", {5, 0});
  nan->set_radius(std::numeric_limits<float>::quiet_NaN());
  auto* lost = Add<BoxCollider2D>("Lost", {5, 0});
  lost->transform()->set_position({std::numeric_limits<float>::infinity(), 0, 0});
  Physics2D::SyncTransforms();
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}));
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}));
  EXPECT_EQ(Physics2D::OverlapPoint({std::numeric_limits<float>::infinity(), 0}), nullptr);
  lost->transform()->set_position({5, 0, 0});  // back at a finite place it is found again
  Physics2D::SyncTransforms();
  EXPECT_EQ(Physics2D::Linecast({0, 0}, {10, 0}).collider.get(), lost);
  // A many-sided polygon is split into parts, all of which are solid.
  std::vector<Vector2> ring;
  for (int i = 0; i < 12; ++i) ring.push_back({std::cos(i * 0.5236f), std::sin(i * 0.5236f)});
  auto* round = Add<PolygonCollider2D>("Round", {20, 0});
  round->set_points(ring);
  EXPECT_TRUE(round->OverlapPoint({20.5f, 0.5f}));
  EXPECT_TRUE(round->OverlapPoint({19.5f, -0.5f}));
}

TEST_F(Physics2DTest, DebugLinesLastOneFrameAndOnlyWhenEnabled) {
  DebugDraw::DrawLine({0, 0, 0}, {1, 0, 0}, Color::red());
  EXPECT_TRUE(DebugDraw::lines().empty());
  DebugDraw::SetEnabled(true);
  DebugDraw::DrawLine({0, 0, 0}, {1, 0, 0}, Color::red());
  DebugDraw::DrawLine({0, 0, 0}, {0, 1, 0}, Color::blue());
  ASSERT_EQ(DebugDraw::lines().size(), 2u);
  EXPECT_EQ(DebugDraw::lines()[1].color, Color::blue());
  world.Step(0.02);
  EXPECT_TRUE(DebugDraw::lines().empty());
}

}  // namespace
}  // namespace engine
