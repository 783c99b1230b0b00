/*
 * Checks raycasts through the static Physics calls against a small scene built afresh for each
 * test. The fixture lines boxes and a sphere up along +z on different layers, so distance and
 * layer mask together decide which collider a ray meets first. The tests compare name, distance,
 * point and normal, change shapes between casts, and end by making a cast through the reflected
 * type that scripts use.
 */
#include "tests/support/VectorAssert.h"
#include "engine/physics3d/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/SphereCollider.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/ValueTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {
namespace {

using tolva::test::ExpectNear;

// Shapes along the +z axis from the origin; what each cast should meet first.
class PhysicsTest : public ::testing::Test {
 protected:
  // The boxes' near faces lie 0.5 before their centres, so Near is met at 4.5 and Far at 9.5;
  // Ball, with radius 1, at 14. Disabled and Inactive stand in front of Near on the same layer 0,
  // so if either were still seen, the default cast would report 2.5 or 1.5 in place of 4.5.
  void SetUp() override {
    Box("Near", {0, 0, 5}, 0);
    Box("Far", {0, 0, 10}, 8);
    Sphere("Ball", {0, 0, 15}, 9)->set_radius(1);
    Box("Disabled", {0, 0, 3}, 0)->set_enabled(false);
    Box("Inactive", {0, 0, 2}, 0)->gameObject()->SetActive(false);
    Box("IgnoreRaycast", {0, 0, 1}, 2);
  }
  template <typename C>
  C* Add(const char* name, Vector3 at, int layer) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(at);
    go->set_layer(layer);
    return go->AddComponent<C>();
  }
  BoxCollider* Box(const char* name, Vector3 at, int layer) { return Add<BoxCollider>(name, at, layer); }
  SphereCollider* Sphere(const char* name, Vector3 at, int layer) { return Add<SphereCollider>(name, at, layer); }

  World world;
};

TEST_F(PhysicsTest, RaycastReportsTheNearestVisibleCollider) {
  struct Case {
    Vector3 origin, direction;
    float maxDistance;
    int mask;
    const char* expected;  // null: no hit
    float distance;
  };
  const float inf = Physics::kInfinity;
  // The default mask passes over IgnoreRaycast on layer 2, which AllLayers meets at 0.5. The limit
  // is inclusive: 4.4 stops short of Near and 4.5 reaches it. A zero direction, a negative or NaN
  // limit, and a mask naming an unused layer all give a miss, not an error.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, inf, Physics::DefaultRaycastLayers, "Near", 4.5f},
      {{0, 0, 0}, {0, 0, 1}, inf, Physics::AllLayers, "IgnoreRaycast", 0.5f},
      {{0, 0, 0}, {0, 0, 1}, inf, 1 << 8, "Far", 9.5f},
      {{0, 0, 0}, {0, 0, 1}, inf, 1 << 9, "Ball", 14.0f},
      {{0, 0, 0}, {0, 0, 1}, inf, (1 << 8) | (1 << 9), "Far", 9.5f},
      {{0, 0, 0}, {0, 0, 1}, 4.4f, Physics::DefaultRaycastLayers, nullptr, 0},
      {{0, 0, 0}, {0, 0, 1}, 4.5f, Physics::DefaultRaycastLayers, "Near", 4.5f},
      {{0, 0, 0}, {0, 0, 1}, inf, 1 << 4, nullptr, 0},
      {{0, 0, 0}, {0, 0, -1}, inf, Physics::AllLayers, nullptr, 0},
      {{0, 0, 0}, {0, 0, 0}, inf, Physics::AllLayers, nullptr, 0},
      {{0, 0, 0}, {0, 0, 1}, -1, Physics::AllLayers, nullptr, 0},
      {{0, 0, 0}, {0, 0, 1}, std::nanf(""), Physics::AllLayers, nullptr, 0},
      {{3, 0, 0}, {0, 0, 1}, inf, Physics::AllLayers, nullptr, 0},
      // Starting inside a box doesn't hit that box, only what lies beyond.
      {{0, 0, 5}, {0, 0, 1}, inf, Physics::AllLayers, "Far", 4.5f},
      // From the side: the direction is normalised first.
      {{-20, 0, 10}, {4, 0, 0}, inf, 1 << 8, "Far", 19.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected ? c.expected : "miss") + " mask " + std::to_string(c.mask));
    RaycastHit hit;
    bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask);
    // Must end the test on a mismatch, since hit.collider is dereferenced below.
    ASSERT_EQ(found, c.expected != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.expected);
    EXPECT_EQ(hit.transform(), hit.collider->transform());
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    // Distance is in world units, not multiples of the direction: from x = -20 along (4, 0, 0),
    // 19.5 units lead to x = -0.5, the side of Far.
    ExpectNear(hit.point, c.origin + c.direction.normalized() * c.distance);
    // Every expected hit is square on, a box face or the pole of the ball, so the normal is the
    // ray reversed.
    ExpectNear(hit.normal, -c.direction.normalized());
  }
}

TEST_F(PhysicsTest, ShapesFollowTheirTransform) {
  BoxCollider* box = Box("Turned", {0, 10, 5}, 5);
  // Half the diagonal of a unit square is sqrt(0.5), about 0.707, so the turned box is met at
  // about 4.293 where an unturned one would give 4.5.
  box->transform()->set_eulerAngles({0, 45, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, 0, 1}), hit, Physics::kInfinity, 1 << 5));
  EXPECT_NEAR(hit.distance, 5 - std::sqrt(0.5f), 1e-4f);  // meets the edge that points at the ray

  box->transform()->set_eulerAngles({});
  box->transform()->set_localScale({1, 1, 4});
  // The offset is scaled too: the centre moves to 5 + 0.5 * 4 = 7 and the half depth becomes 0.5 *
  // 4 = 2.
  box->set_center({0, 0, 0.5f});  // local: the box now spans z 5 .. 9
  ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, 0, 1}), hit, Physics::kInfinity, 1 << 5));
  EXPECT_NEAR(hit.distance, 5, 1e-4f);
  ExpectNear(hit.normal, {0, 0, -1});

  SphereCollider* ball = Sphere("Scaled", {0, -10, 20}, 6);
  ball->transform()->set_localScale({1, 3, 1});  // the largest axis sizes it: radius 1.5
  ASSERT_TRUE(Physics::Raycast(Ray({0, -10, 0}, {0, 0, 1}), hit, Physics::kInfinity, 1 << 6));
  EXPECT_NEAR(hit.distance, 18.5f, 1e-4f);

  box->transform()->set_localScale({1, 0, 1});  // flat: nothing to hit
  EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0}, {0, 0, 1}), Physics::kInfinity, 1 << 5));
}

TEST_F(PhysicsTest, DestroyedCollidersAreGoneAndScriptsGetTheHitBack) {
  GameObject* near = GameObject::Find("Near");
  Object::DestroyImmediate(near);
  EXPECT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), Physics::kInfinity, 1 << 0 | 1 << 8));

  // Scripts call Raycast(ray, maxDistance, layerMask) and receive (found, hit).
  const TypeInfo* physics = TypeRegistry::Get().Find("engine.Physics");
  ASSERT_NE(physics, nullptr);
  Value ray = ToValue(Ray({0, 0, 0}, {0, 0, 1}));
  std::vector<Value> results = physics->InvokeStatic("Raycast", std::vector<Value>{ray, Value(100.0), Value(1 << 8)});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].AsBool());
  const RaycastHit& hit = FromValue<RaycastHit>(results[1]);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  EXPECT_EQ(hit.collider->gameObject()->name(), "Far");
}

}  // namespace
}  // namespace engine
