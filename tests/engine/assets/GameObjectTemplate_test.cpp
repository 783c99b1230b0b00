/*
 * Takes a small prefab from JSON text through an in-memory bundle to several live object trees,
 * and checks that the parser refuses text that describes no such tree.
 */
#include "engine/assets/GameObjectTemplate.h"

#include <gtest/gtest.h>

#include <string_view>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

constexpr std::string_view kRoot = R"({"name": "UIRoot", "position": [1, 2, 3], "children": [{"name": "Canvas"}]})";

TEST(GameObjectTemplate, EachInstantiateIsAFreshCopyThatOutlivesTheBundle) {
  World world;
  BundleWriter w;
  w.Add("Assets/AssetsPackage/UI/Prefab/UIRoot.prefab", AssetType::GameObjectTemplate, kRoot);
  auto bundle = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_TRUE(bundle);
  auto prefab = bundle->LoadAsset<GameObjectTemplate>("Assets/AssetsPackage/UI/Prefab/UIRoot.prefab");
  ASSERT_TRUE(prefab);
  // Unloading before the first Instantiate leaves the copies nothing but the template itself to be
  // built from.
  bundle->Unload(false);

  auto parent = GameObject::Create("Boot");
  Ref<GameObject> a = prefab->Instantiate(parent->transform());
  Ref<GameObject> b = prefab->Instantiate();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.raw(), b.raw());
  EXPECT_EQ(a->name(), "UIRoot");
  EXPECT_EQ(a->transform()->parent(), parent->transform());
  EXPECT_EQ(b->transform()->parent(), nullptr);
  ASSERT_NE(a->transform()->Find("Canvas"), nullptr);
  // Different pointers show that the children are copied too, not shared between the two trees.
  EXPECT_NE(a->transform()->Find("Canvas"), b->transform()->Find("Canvas"));
  Object::DestroyImmediate(a);
  EXPECT_TRUE(prefab->Instantiate());  // the template is untouched by its copies
}

TEST(GameObjectTemplate, ParseRefusesWhatIsNoObjectTree) {
  // The array and the bare string are valid JSON with the wrong kind of root; the other two are
  // not complete JSON.
  for (std::string_view bad : {"", "[1, 2]", "{\"name\": ", "\"text\""}) {
    std::string error;
    EXPECT_FALSE(GameObjectTemplate::Parse({reinterpret_cast<const uint8_t*>(bad.data()), bad.size()}, "t", error))
        << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
