/*
 * Checks how a MonoSingleton manager is found, created and given up inside an engine world.
 * Instance() returns the known manager, else an active one already in the scene, else a new object
 * under a shared "Boot" object. The test managers count their Init and Dispose calls, so each test
 * can tell a reused manager from a new one. Destruction is deferred: the tests step the world once
 * to let a requested destroy happen before they look at the result.
 */
#include "src/core/MonoSingleton.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace {

// Calls over all instances of TestManager, not per object.
struct Counts {
  int init = 0;
  int dispose = 0;
};

class TestManager : public MonoSingleton<TestManager> {
 public:
  // Static, so the numbers outlast the managers that made them and can be read after a destroy.
  static inline Counts counts;
  void Dispose() override { ++counts.dispose; }

 protected:
  void Init() override { ++counts.init; }
};

// A second manager type that overrides nothing, used to show that different managers share one
// Boot object.
class OtherManager : public MonoSingleton<OtherManager> {};

class MonoSingletonTest : public ::testing::Test {
 protected:
  // The world is new for each test, but the static counts are not and must be cleared.
  void SetUp() override { TestManager::counts = {}; }

  int CountNamed(const std::string& name) const {
    int n = 0;
    // The comparison yields 0 or 1, so the sum is the number of objects with that name.
    for (engine::GameObject* go : world.AllObjects(true)) n += go->name() == name;
    return n;
  }
  size_t Managers() const { return world.FindObjectsOfType<TestManager>(true).size(); }

  engine::World world;
};

TEST_F(MonoSingletonTest, InstanceCreatesOneObjectNamedAfterTheClassUnderBoot) {
  EXPECT_EQ(engine::GameObject::Find("Boot"), nullptr);
  TestManager* m = TestManager::Instance();
  ASSERT_NE(m, nullptr);
  // Startup does not run Init a second time: the count below is still 1.
  m->Startup();
  EXPECT_EQ(m->gameObject()->name(), "TestManager");
  engine::Transform* parent = m->transform()->parent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->gameObject()->name(), "Boot");
  EXPECT_EQ(parent->parent(), nullptr);
  EXPECT_TRUE(m->gameObject()->persistent());
  EXPECT_EQ(TestManager::counts.init, 1);

  EXPECT_EQ(TestManager::Instance(), m);
  EXPECT_EQ(Managers(), 1u);
  EXPECT_EQ(TestManager::counts.init, 1);

  // Objects marked persistent survive this, so the manager and its Boot parent stay.
  world.DestroySceneObjects();  // a scene load
  world.Step();
  EXPECT_EQ(TestManager::Instance(), m);
  EXPECT_TRUE(m->gameObject()->activeInHierarchy());
}

TEST_F(MonoSingletonTest, LaterManagersReuseBoot) {
  TestManager* a = TestManager::Instance();
  OtherManager* b = OtherManager::Instance();
  EXPECT_EQ(CountNamed("Boot"), 1);
  EXPECT_EQ(a->transform()->parent(), b->transform()->parent());
  EXPECT_EQ(a->transform()->parent()->childCount(), 2);
  EXPECT_EQ(b->gameObject()->name(), "OtherManager");
}

TEST_F(MonoSingletonTest, ManagerPlacedByHandIsTheInstanceAndStaysWhereItIs) {
  engine::Ref<engine::GameObject> level = engine::GameObject::Create("Level");
  engine::Ref<engine::GameObject> placed = engine::GameObject::Create("MyManager");
  placed->transform()->SetParent(level->transform());
  // Adding the component to an active object runs Init at once and makes it the instance before
  // anyone calls Instance().
  TestManager* m = placed->AddComponent<TestManager>();
  EXPECT_EQ(TestManager::counts.init, 1);

  EXPECT_EQ(TestManager::Instance(), m);
  EXPECT_EQ(m->gameObject()->name(), "MyManager");
  EXPECT_EQ(m->transform()->parent(), level->transform());
  EXPECT_EQ(engine::GameObject::Find("Boot"), nullptr);
  // It is kept across scene loads even though it still sits under Level.
  EXPECT_TRUE(placed->persistent());
  EXPECT_EQ(TestManager::counts.init, 1);
}

TEST_F(MonoSingletonTest, DuplicateRunsInitButDoesNotReplaceTheInstance) {
  TestManager* first = TestManager::Instance();
  engine::Ref<engine::GameObject> dupObject = engine::GameObject::Create("Duplicate");
  TestManager* dup = dupObject->AddComponent<TestManager>();
  // Init runs for each component that comes to life, not once per class, so a manager's Init must
  // cope with a duplicate.
  EXPECT_EQ(TestManager::counts.init, 2);
  EXPECT_EQ(TestManager::Instance(), first);
  world.Step();
  EXPECT_TRUE(dupObject);  // left alone, and kept across scene loads
  EXPECT_TRUE(dupObject->persistent());

  // Destroyed by other means: no Dispose, and the duplicate in the scene is found.
  engine::Object::Destroy(first->gameObject());
  world.Step();
  // The duplicate takes over without another Init; its own already ran when it was added.
  EXPECT_EQ(TestManager::Instance(), dup);
  EXPECT_EQ(Managers(), 1u);
  EXPECT_EQ(TestManager::counts.dispose, 0);
  EXPECT_EQ(TestManager::counts.init, 2);
}

TEST_F(MonoSingletonTest, DestroySelfDisposesOnceAndTheNextInstanceIsNew) {
  TestManager* first = TestManager::Instance();
  // A Ref turns false once its object is destroyed, so the end of the object can be checked
  // without touching a dead pointer.
  engine::Ref<engine::GameObject> firstObject(first->gameObject());
  // Dispose runs inside this call, while the object itself goes with the next step.
  first->DestroySelf();
  EXPECT_EQ(TestManager::counts.dispose, 1);

  // In the same frame, while the old object waits for its destroy.
  TestManager* second = TestManager::Instance();
  // Comparing addresses is sound here: the first manager still exists, so its memory cannot have
  // been reused.
  EXPECT_NE(second, first);
  EXPECT_EQ(TestManager::counts.init, 2);
  world.Step();
  EXPECT_FALSE(firstObject);
  EXPECT_EQ(TestManager::Instance(), second);
  EXPECT_EQ(Managers(), 1u);
  EXPECT_EQ(CountNamed("Boot"), 1);
  EXPECT_EQ(TestManager::counts.dispose, 1);
}

TEST_F(MonoSingletonTest, DestroySelfOfADuplicateKeepsTheInstance) {
  TestManager* first = TestManager::Instance();
  TestManager* dup = engine::GameObject::Create("Duplicate")->AddComponent<TestManager>();
  dup->DestroySelf();
  world.Step();
  EXPECT_EQ(TestManager::Instance(), first);
  // The one Dispose belongs to the duplicate; the instance is untouched.
  EXPECT_EQ(TestManager::counts.dispose, 1);
}

TEST_F(MonoSingletonTest, InactiveManagerInTheSceneIsNotUsed) {
  engine::Ref<engine::GameObject> hidden = engine::GameObject::Create("Hidden");
  hidden->SetActive(false);
  TestManager* inactive = hidden->AddComponent<TestManager>();
  EXPECT_EQ(TestManager::counts.init, 0);  // not created in the scene yet

  TestManager* m = TestManager::Instance();
  EXPECT_NE(m, inactive);
  EXPECT_EQ(m->transform()->parent()->gameObject()->name(), "Boot");
  hidden->SetActive(true);  // now it is created: a duplicate
  // One Init from the manager made under Boot and one from the hidden manager as it becomes
  // active.
  EXPECT_EQ(TestManager::counts.init, 2);
  EXPECT_EQ(TestManager::Instance(), m);
}

TEST_F(MonoSingletonTest, InstanceFromAnEarlierWorldCountsAsEmpty) {
  TestManager* old = nullptr;
  {
    engine::World inner;
    old = TestManager::Instance();
    EXPECT_EQ(old->gameObject()->world(), &inner);
  }
  TestManager* fresh = TestManager::Instance();
  // old went away with the inner world, so the worlds are compared and the old pointer is not used
  // again.
  EXPECT_EQ(fresh->gameObject()->world(), &world);
  EXPECT_EQ(TestManager::counts.init, 2);
  // The end of a world does not call Dispose; a manager that needs it must be disposed before.
  EXPECT_EQ(TestManager::counts.dispose, 0);
}

}  // namespace
