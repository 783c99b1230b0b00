/*
 * Checks that the first object to claim a name through UniqueGameObject stays, and that later
 * objects with the same name, or with an empty one, are destroyed. Claims are kept in the static
 * dict, made when the component first becomes active, and outlive the object that made them. A
 * loser is marked for destruction at once and goes with the next world step.
 */
#include "src/core/UniqueGameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/Value.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace {

// Claims are static and would carry over from one test to the next, so they are cleared on both
// sides of each test.
class UniqueGameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { UniqueGameObject::ResetForTests(); }
  void TearDown() override { UniqueGameObject::ResetForTests(); }

  // An object whose UniqueGameObject has its name set before creation, as a
  // scene file sets it.
  static engine::Ref<engine::GameObject> Spawn(const std::string& uniqueName) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Object " + uniqueName);
    // The component is built by hand because AddComponent on an active object would make the claim
    // before the name could be set.
    engine::Ref<UniqueGameObject> guard(new UniqueGameObject());
    guard->uniqueName = uniqueName;
    go->Attach(guard);
    return go;
  }

  engine::World world;
};

// names and survives run in parallel: entry i of one belongs to entry i of the other.
struct SurvivalCase {
  const char* label;
  std::vector<std::string> names;  // in creation order
  std::vector<bool> survives;
};

class UniqueGameObjectSurvivalTest : public UniqueGameObjectTest,
                                     public ::testing::WithParamInterface<SurvivalCase> {};

TEST_P(UniqueGameObjectSurvivalTest, FirstClaimWins) {
  const SurvivalCase& c = GetParam();
  std::vector<engine::Ref<engine::GameObject>> objects;
  for (const std::string& name : c.names) objects.push_back(Spawn(name));
  // Before any step the losers still exist and are only marked; after the step their Refs are
  // false.
  for (size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(objects[i]->IsPendingDestroy(), !c.survives[i]) << "right after creation, object " << i;
  world.Step();
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(static_cast<bool>(objects[i]), c.survives[i]) << i;
}

// In the Mixed case the first "A" and first "B" claim their names, while the empty name, the
// second "A" and the second "B" lose. The labels become part of the test names, so they must be
// unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueGameObjectSurvivalTest,
    ::testing::Values(SurvivalCase{"SameName", {"Canvas", "Canvas"}, {true, false}},
                      SurvivalCase{"DifferentNames", {"Canvas", "Audio"}, {true, true}},
                      SurvivalCase{"EmptyName", {""}, {false}},
                      SurvivalCase{"EmptyNamesNeverClaim", {"", ""}, {false, false}},
                      SurvivalCase{"Mixed", {"A", "", "A", "B", "B"}, {true, false, false, true, false}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UniqueGameObjectTest, WholeObjectGoesWithItsChildren) {
  Spawn("Canvas");
  engine::Ref<engine::GameObject> dup = Spawn("Canvas");
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("Child");
  // The child is attached after its parent was already marked for destruction, and still goes with
  // it.
  child->transform()->SetParent(dup->transform());
  world.Step();
  EXPECT_FALSE(dup);
  EXPECT_FALSE(child);
}

TEST_F(UniqueGameObjectTest, NameStaysClaimedAfterTheClaimerIsGone) {
  engine::Ref<engine::GameObject> first = Spawn("Canvas");
  EXPECT_EQ(UniqueGameObject::dict.at("Canvas").raw(), first->GetComponent<UniqueGameObject>());
  // The scene is loaded again: its objects go, and the same object comes back.
  world.DestroySceneObjects();
  EXPECT_FALSE(first);
  engine::Ref<engine::GameObject> again = Spawn("Canvas");
  world.Step();
  EXPECT_FALSE(again);
  // The returning object lost to the old claim and added none of its own, so a name can be used
  // once until the claims are reset.
  EXPECT_EQ(UniqueGameObject::dict.size(), 1u);
}

TEST_F(UniqueGameObjectTest, ClaimIsMadeWhenTheObjectIsFirstActive) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Hidden");
  go->SetActive(false);
  // On an inactive object the component makes no claim yet, which leaves time to set the name
  // afterwards.
  UniqueGameObject* guard = go->AddComponent<UniqueGameObject>();
  guard->uniqueName = "Late";
  EXPECT_TRUE(UniqueGameObject::dict.empty());
  go->SetActive(true);
  world.Step();
  EXPECT_TRUE(go);
  EXPECT_EQ(UniqueGameObject::dict.count("Late"), 1u);
}

TEST_F(UniqueGameObjectTest, ContentFilesCreateItByNameAndSetItsName) {
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find("UniqueGameObject");
  ASSERT_NE(type, nullptr);
  ASSERT_TRUE(type->CanCreateComponent());
  // Takes the route of loaded content: create the component from its registered type, set the
  // property by name, then attach it. Attaching must come last, since that is when the claim is
  // made.
  auto make = [type](const char* name) {
    engine::Ref<engine::Component> c = type->CreateComponent();
    engine::Value self(c);
    type->SetProperty(self, "uniqueName", engine::Value(name));
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Loaded");
    go->Attach(c);
    return go;
  };
  engine::Ref<engine::GameObject> first = make("Root");
  engine::Ref<engine::GameObject> second = make("Root");
  world.Step();
  EXPECT_TRUE(first);
  // The second object losing proves that the name set through reflection reached the component
  // before its claim.
  EXPECT_FALSE(second);
}

}  // namespace
