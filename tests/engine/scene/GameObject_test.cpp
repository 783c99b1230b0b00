/*
 * Checks component lookups over a small tree with one inactive branch. SetUp builds the tree and
 * keeps a pointer to each marker; the tests then search from an object downwards, from an object
 * upwards and across the whole world, comparing the results with those pointers. Searches leave
 * out inactive objects unless asked, and match subclasses too.
 */
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/world/World.h"

namespace engine {
namespace {

class Marker : public Behaviour {};
class SpecialMarker : public Marker {};

// Root (Marker) -> Hidden (inactive, SpecialMarker) -> Deep (Marker)
//              -> Shown (Marker)
class GameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = Make("Root", nullptr);
    rootMarker = root->AddComponent<Marker>();
    hidden = Make("Hidden", root.raw());
    hiddenMarker = hidden->AddComponent<SpecialMarker>();
    deep = Make("Deep", hidden.raw());
    deepMarker = deep->AddComponent<Marker>();
    shown = Make("Shown", root.raw());
    shownMarker = shown->AddComponent<Marker>();
    // Done last, once the branch is complete. Deep is not deactivated itself but counts as
    // inactive because its parent is.
    hidden->SetActive(false);
  }
  static Ref<GameObject> Make(const char* name, GameObject* parent) {
    Ref<GameObject> go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform());
    return go;
  }

  // Comes before the references, so it exists when SetUp creates objects and outlives the
  // references to them.
  World world;
  Ref<GameObject> root, hidden, deep, shown;
  Marker* rootMarker = nullptr;
  Marker* hiddenMarker = nullptr;
  Marker* deepMarker = nullptr;
  Marker* shownMarker = nullptr;
};

TEST_F(GameObjectTest, ChildLookupsSkipInactiveUnlessAsked) {
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(false), (std::vector<Marker*>{rootMarker, shownMarker}));
  // The order is depth first, parent before children: Hidden's child Deep comes before Hidden's
  // sibling Shown.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true),
            (std::vector<Marker*>{rootMarker, hiddenMarker, deepMarker, shownMarker}));
  EXPECT_EQ(root->GetComponentInChildren<SpecialMarker>(false), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<SpecialMarker>(true), hiddenMarker);
  // The starting object gets no exception: being inactive, it hides its own marker too.
  EXPECT_EQ(hidden->GetComponentInChildren<Marker>(false), nullptr);
}

TEST_F(GameObjectTest, LookupsMatchSubclasses) {
  EXPECT_EQ(hidden->GetComponent<Marker>(), hiddenMarker);
  EXPECT_EQ(hidden->GetComponent<SpecialMarker>(), hiddenMarker);
  EXPECT_EQ(root->GetComponent<SpecialMarker>(), nullptr);
}

TEST_F(GameObjectTest, ParentLookupStartsAtTheObjectAndClimbsActiveOnes) {
  EXPECT_EQ(shown->GetComponentInParent<Marker>(), shownMarker);
  // The climb goes from Shown to Root and does not look into the sibling Hidden, which has the
  // only SpecialMarker.
  EXPECT_EQ(shownMarker->GetComponentInParent<SpecialMarker>(), nullptr);
  Ref<GameObject> leaf = Make("Leaf", shown.raw());
  EXPECT_EQ(leaf->GetComponentInParent<Marker>(), shownMarker);
}

TEST_F(GameObjectTest, WorldFindsObjectsOfTypeWithOrWithoutInactive) {
  EXPECT_EQ(world.FindObjectsOfType<Marker>(false), (std::vector<Marker*>{rootMarker, shownMarker}));
  EXPECT_EQ(world.FindObjectsOfType<Marker>(true).size(), 4u);
  EXPECT_EQ(world.FindObjectOfType<SpecialMarker>(false), nullptr);
  EXPECT_EQ(world.FindObjectOfType<SpecialMarker>(true), hiddenMarker);
  Object::DestroyImmediate(shown.raw());
  // Immediate destruction removes the marker from searches at once, although the fixture still
  // holds a reference to its object.
  EXPECT_EQ(world.FindObjectsOfType<Marker>(false), (std::vector<Marker*>{rootMarker}));
}

}  // namespace
}  // namespace engine
