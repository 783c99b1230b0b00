// tolva-test: threads
// The weapon-slot demonstration: it loads its texture through the asset
// bundle manager, equips the "base" gun on the slot "gun" before its first
// frames, and once more five seconds later.
#include "src/skeletal/ChangeEqupe.h"

#include <gtest/gtest.h>

#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "tests/src/skeletal/SkeletalFixture.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/WorkerSteps.h"

namespace tolva::test {
namespace {

class ChangeEqupeTest : public SkeletalFixture {
 protected:
  // The order matters: the bundle has to be described and written out before the manager is
  // initialised. Initialize runs as a coroutine, so the world is stepped until it has finished,
  // and a test body starts with the manager ready.
  void SetUp() override {
    SkeletalFixture::SetUp();
    Logger::ResetForTests();
    Setting::SetSERVER_RESOURCE_ADDR("");
    app.Install();
    auto gun = SkeletalSolid(220, 220, {1, 0.5f, 0, 1}, "gun-freeze");
    const std::vector<uint8_t> png = gun->EncodeToPNG();
    // The texture is stored under the component's own constant, so the name that is packed and the
    // name that is loaded cannot drift apart. The PNG bytes travel in a std::string, which may
    // hold zero bytes.
    app.AddBundle("dressitem.assetbundle",
                  {{Qirel::ChangeEqupe::kWeaponTexture, std::string(png.begin(), png.end()), engine::AssetType::Texture2D}});
    app.WriteAll();
    auto* manager = AssetBundles::AssetBundleManager::Instance();
    engine::Coroutine init = manager->StartCoroutine(manager->Initialize());
    ASSERT_TRUE(StepUntilWithWorker(world, [&] { return init.finished(); }));
  }
  // The bundle name and the logger are set through static calls, so what they hold would outlast
  // this fixture.
  void TearDown() override {
    Manifest::SetManifestBundleName("");
    Logger::ResetForTests();
  }
  BundleFixture app;
};

TEST_F(ChangeEqupeTest, EquipsTheBaseGunOnceLoadedAndAgainAfterFiveSeconds) {
  engine::Ref<engine::GameObject> hero = Hero({40, 5, 0});
  auto* demo = hero->AddComponent<Qirel::ChangeEqupe>();
  // Set before the world is stepped again, so the template is in place when the equipping happens.
  demo->templateSkinName = "boy";
  ASSERT_TRUE(StepUntilWithWorker(world, [&] { return demo->equipCount() == 1; }, 600));
  engine::Skeleton* sk = hero->GetComponent<engine::SkeletonAnimation>()->skeleton();
  ASSERT_TRUE(demo->equipsSkin());
  EXPECT_EQ(sk->skin(), demo->equipsSkin());
  // The expected gun comes from the skin "base", although the template is "boy"; the body checked
  // below still comes from "boy".
  engine::Attachment* baseGun = sk->data().FindSkin("base")->GetAttachment(1, "gun");
  EXPECT_EQ(demo->equipsSkin()->GetAttachment(1, "gun"), baseGun);
  EXPECT_EQ(sk->slots()[1].attachment(), baseGun);
  EXPECT_EQ(demo->equipsSkin()->GetAttachment(0, "body"), sk->data().FindSkin("boy")->GetAttachment(0, "body"));
  EXPECT_LT(demo->test, 5);
  ASSERT_TRUE(StepUntilWithWorker(world, [&] { return demo->equipCount() == 2; }, 600));
  // The counter is under 5 at the first equip and far below zero after the second, so running past
  // zero does not bring on a stream of further equips.
  EXPECT_LT(demo->test, -1000);  // it happens once
  EXPECT_EQ(sk->slots()[1].attachment(), baseGun);

  demo->OptimizeSkin();
  ASSERT_TRUE(demo->runtimeMaterial && demo->runtimeAtlas);
  EXPECT_EQ(sk->skin()->name(), "Repacked skin");
  EXPECT_EQ(sk->slots()[1].attachment()->region()->page->texture.get(), demo->runtimeAtlas.get());
}

}  // namespace
}  // namespace tolva::test
