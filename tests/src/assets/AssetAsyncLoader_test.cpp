/*
 * Checks the two ways an asset loader delivers: inside Init when it is handed a ready asset, or
 * from its own Update once the bundle loader it was given has finished. The tests step both
 * loaders by hand and put bundles straight into the manager's cache, so no request runs. Loaders
 * come from static pools and return there on Dispose, so SetUp empties the pools before a test
 * compares pointers.
 */
#include "src/assets/AssetAsyncLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleAsyncLoader.h"
#include "src/assets/AssetBundleManager.h"
#include "tests/support/BundleFixture.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::Object;
using engine::Ref;

class AssetAsyncLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssetBundleAsyncLoader::pool.clear();
    AssetAsyncLoader::pool.clear();
    manager_ = AssetBundleManager::Instance();
    manager_->assetsPathMapping = std::make_shared<AssetsPathMapping>();
    // Maps the bundle to the one package path inside it, which is how an arrived bundle's asset
    // gets into the cache under that path.
    manager_->assetsPathMapping->Initialize("ui.assetbundle,UI/Title.txt\n");
  }

  engine::World world_;
  AssetBundleManager* manager_ = nullptr;
};

TEST_F(AssetAsyncLoaderTest, CachedAssetCallsBackInsideInit) {
  Ref<Object> title(new engine::TextAsset("Title", std::string_view("title")));
  auto loader = AssetAsyncLoader::Get();
  std::vector<Object*> delivered;
  bool doneWhenCalled = false;
  loader->Init("UI/Title.txt", title, [&](Ref<Object> asset) {
    delivered.push_back(asset.get());
    // The loader must already report done when it calls back, so a callback may ask for its state.
    doneWhenCalled = loader->IsDone();
  });
  EXPECT_EQ(delivered, std::vector<Object*>{title.get()});
  EXPECT_TRUE(doneWhenCalled);
  EXPECT_FLOAT_EQ(loader->Progress(), 1.0f);
  EXPECT_FALSE(loader->assetbundleLoader);
  loader->Update();  // done: nothing more
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(AssetAsyncLoaderTest, WaitsForItsBundleLoaderThenDeliversTheCachedAsset) {
  auto bundleLoader = AssetBundleAsyncLoader::Get();
  bundleLoader->Init("ui.assetbundle", nullptr);  // not loaded: waits for it
  auto loader = AssetAsyncLoader::Get();
  int calls = 0;
  Ref<Object> got;
  loader->Init("UI/Title.txt", bundleLoader, [&](Ref<Object> asset) {
    ++calls;
    got = asset;
  });
  loader->Update();
  EXPECT_FALSE(loader->IsDone());
  // While it waits, the asset loader has no progress of its own to show and passes on its bundle
  // loader's.
  EXPECT_FLOAT_EQ(loader->Progress(), bundleLoader->Progress());
  EXPECT_EQ(calls, 0);

  manager_->assetbundlesCaching["ui.assetbundle"] = engine::AssetBundle::LoadFromMemory(
      tolva::test::BundleFixture::Build({{"UI/Title.txt", "title"}}), "ui.assetbundle");
  // The bundle loader steps first: its Update fills the asset cache and finishes it, so the asset
  // loader can deliver in the same round. The other way round it would still find the bundle
  // loader waiting.
  bundleLoader->Update();
  loader->Update();
  EXPECT_TRUE(loader->IsDone());
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(got.As<engine::TextAsset>()->text(), "title");
  EXPECT_EQ(loader->asset, got);
  // The bundle loader was disposed: emptied and back in its pool.
  EXPECT_EQ(bundleLoader->assetbundleName, "");
  // Get hands out the pooled loader again, so the same pointer shows that it was returned.
  EXPECT_EQ(AssetBundleAsyncLoader::Get(), bundleLoader);
}

TEST_F(AssetAsyncLoaderTest, DisposeKeepsTheBundleLoaderReferenceUntilTheNextInit) {
  auto bundleLoader = AssetBundleAsyncLoader::Get();
  auto loader = AssetAsyncLoader::Get();
  loader->Init("UI/Title.txt", bundleLoader, [](Ref<Object>) {});
  loader->Dispose();
  EXPECT_EQ(loader->AssetName, "");
  EXPECT_FALSE(loader->asset);
  EXPECT_FALSE(loader->cb);
  EXPECT_TRUE(loader->IsDone());
  EXPECT_EQ(loader->assetbundleLoader, bundleLoader);

  auto again = AssetAsyncLoader::Get();
  ASSERT_EQ(again, loader);
  auto other = AssetBundleAsyncLoader::Get();
  again->Init("UI/Title.txt", other, nullptr);
  EXPECT_EQ(again->assetbundleLoader, other);
  // An empty Ref still selects the Init for a ready asset, so the old bundle loader is let go even
  // though there is no asset.
  again->Init("UI/Title.txt", Ref<Object>(), nullptr);
  EXPECT_FALSE(again->assetbundleLoader);
}

}  // namespace
