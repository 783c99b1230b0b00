/*
 * Checks the transform hierarchy: how local and world values convert, what reparenting keeps, and
 * how objects are found by path. The fixture's parent is moved, turned and scaled together, so
 * leaving out one of these or applying them in the wrong order changes the expected numbers. Path
 * lookup is tested both from a transform, which also sees inactive children, and from the whole
 * world, which sees only active objects.
 */
#include "tests/support/VectorAssert.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

using tolva::test::ExpectNear;

class TransformTest : public ::testing::Test {
 protected:
  // A parent at (1, 2, 0), turned 90 degrees about z, scaled by 2.
  void SetUp() override {
    parent = GameObject::Create("Parent");
    child = GameObject::Create("Child");
    parent->transform()->set_localPosition({1, 2, 0});
    parent->transform()->set_localEulerAngles({0, 0, 90});
    parent->transform()->set_localScale({2, 2, 2});
  }
  World world;
  Ref<GameObject> parent;
  Ref<GameObject> child;
};

TEST_F(TransformTest, WorldValuesFollowParentRotationAndScale) {
  Transform* t = child->transform();
  t->SetParent(parent->transform(), false);
  t->set_localPosition({1, 0, 0});
  // (1,0,0) scaled by 2 is (2,0,0), turned 90 degrees is (0,2,0), plus (1,2,0).
  ExpectNear(t->position(), {1, 4, 0});
  ExpectNear(t->lossyScale(), {2, 2, 2});
  EXPECT_NEAR(t->eulerAngles().z, 90.0f, 1e-3f);

  t->set_position({-1, 2, 0});
  // The way back: (-1,2,0) minus (1,2,0) is (-2,0,0), turned by -90 degrees is (0,2,0), halved is
  // (0,1,0).
  ExpectNear(t->localPosition(), {0, 1, 0});
  ExpectNear(parent->transform()->InverseTransformPoint(parent->transform()->TransformPoint({3, -1, 2})),
             {3, -1, 2});
}

TEST_F(TransformTest, SetParentKeepsWorldValuesOnlyWhenAsked) {
  struct Case {
    bool worldPositionStays;
    Vector3 localPosition;
    Vector3 position;
  };
  // Keeping the world position: (4,3,0) minus (1,2,0) is (3,1,0), turned back is (1,-3,0), halved
  // is (0.5,-1.5,0). Keeping the local one: (4,3,0) doubled is (8,6,0), turned is (-6,8,0), plus
  // (1,2,0) is (-5,10,0).
  for (const Case& c : {Case{true, {0.5f, -1.5f, 0}, {4, 3, 0}}, Case{false, {4, 3, 0}, {-5, 10, 0}}}) {
    Ref<GameObject> go = GameObject::Create("Moved");
    go->transform()->set_localPosition({4, 3, 0});
    ASSERT_TRUE(go->transform()->SetParent(parent->transform(), c.worldPositionStays));
    SCOPED_TRACE(c.worldPositionStays);
    ExpectNear(go->transform()->localPosition(), c.localPosition);
    ExpectNear(go->transform()->position(), c.position);
    ExpectNear(go->transform()->lossyScale(), c.worldPositionStays ? Vector3{1, 1, 1} : Vector3{2, 2, 2});
  }
}

TEST_F(TransformTest, SetParentToNullMakesARootAgain) {
  child->transform()->SetParent(parent->transform(), false);
  child->transform()->set_localPosition({1, 0, 0});
  // The child stood at (1,4,0) in the world; without a parent, that becomes its local position.
  ASSERT_TRUE(child->transform()->SetParent(nullptr, true));
  EXPECT_EQ(child->transform()->parent(), nullptr);
  ExpectNear(child->transform()->localPosition(), {1, 4, 0});
  EXPECT_EQ(parent->transform()->childCount(), 0);
  // A leading slash accepts only a root as the first name, so this also proves the child is a root
  // again.
  EXPECT_EQ(GameObject::Find("/Child"), child.raw());
}

TEST_F(TransformTest, SetParentRefusesCycles) {
  tolva::test::LogCapture logs;
  child->transform()->SetParent(parent->transform());
  // Refuses both a child as the new parent and the transform itself. Each attempt logs one error
  // and leaves the parent a root.
  EXPECT_FALSE(parent->transform()->SetParent(child->transform()));
  EXPECT_FALSE(parent->transform()->SetParent(parent->transform()));
  EXPECT_EQ(parent->transform()->parent(), nullptr);
  EXPECT_EQ(logs.Count(LogType::Error), 2u);
}

TEST_F(TransformTest, FindWalksChildPathsIncludingInactiveOnes) {
  Ref<GameObject> panel = GameObject::Create("Panel");
  Ref<GameObject> title = GameObject::Create("Title");
  panel->transform()->SetParent(parent->transform());
  title->transform()->SetParent(panel->transform());
  panel->SetActive(false);

  EXPECT_EQ(parent->transform()->Find("Panel/Title"), title->transform());
  EXPECT_EQ(parent->transform()->Find("Panel"), panel->transform());
  EXPECT_EQ(parent->transform()->Find("Title"), nullptr);  // one level per name
  EXPECT_EQ(parent->transform()->Find("Panel/Missing"), nullptr);
}

TEST_F(TransformTest, GameObjectFindSeesActiveObjectsByNameOrPath) {
  Ref<GameObject> panel = GameObject::Create("Panel");
  Ref<GameObject> title = GameObject::Create("Title");
  panel->transform()->SetParent(parent->transform());
  title->transform()->SetParent(panel->transform());

  struct Case {
    const char* query;
    GameObject* expected;
  };
  // Without a leading slash a path may begin at any level, so "Panel/Title" matches below Parent.
  // With one it must begin at a root, so "/Panel/Title" finds nothing.
  for (const Case& c : {Case{"Title", title.raw()}, Case{"Parent/Panel/Title", title.raw()},
                        Case{"Panel/Title", title.raw()}, Case{"/Parent/Panel", panel.raw()},
                        Case{"/Panel/Title", nullptr}, Case{"/Panel", nullptr}, Case{"Nope", nullptr},
                        Case{"", nullptr}}) {
    EXPECT_EQ(GameObject::Find(c.query), c.expected) << c.query;
  }
  panel->SetActive(false);
  // Title is still active itself; its inactive parent is enough to hide it from the search.
  EXPECT_EQ(GameObject::Find("Title"), nullptr);
  EXPECT_EQ(GameObject::Find("Parent/Panel/Title"), nullptr);
}

}  // namespace
}  // namespace engine
