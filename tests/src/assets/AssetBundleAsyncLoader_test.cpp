/*
 * Checks how a bundle loader waits for a bundle and its dependencies, and what it leaves in the
 * asset cache. Init notes which of them are not cached yet, Update strikes off those that have
 * arrived and caches their assets, and Progress gives each awaited bundle an equal share. The
 * tests play the part of the requests by editing the manager's tables between steps. The pool is
 * static, so it is emptied before each test.
 */
#include "src/assets/AssetBundleAsyncLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "tests/support/BundleFixture.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::AssetBundle;
using engine::Ref;
using tolva::test::BundleFixture;

// The loader only reads the manager's caches and request table, so these
// tests fill them directly instead of running requests.
class AssetBundleAsyncLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssetBundleAsyncLoader::pool.clear();
    manager_ = AssetBundleManager::Instance();
    manager_->assetsPathMapping = std::make_shared<AssetsPathMapping>();
    manager_->assetsPathMapping->Initialize("ui.assetbundle,UI/Title.txt\ncommon.assetbundle,UI/Common.txt\n");
  }

  static Ref<AssetBundle> Bundle(const std::string& name, const std::string& packagePath, const std::string& text) {
    return AssetBundle::LoadFromMemory(BundleFixture::Build({{packagePath, text}}), name);
  }
  std::string CachedText(const std::string& path) const {
    Ref<engine::TextAsset> t = manager_->GetAssetCache(path).As<engine::TextAsset>();
    return t ? t->text() : "<none>";
  }

  engine::World world_;
  AssetBundleManager* manager_ = nullptr;
};

TEST_F(AssetBundleAsyncLoaderTest, CachedBundleWithoutDependencyListIsDoneAfterOneStep) {
  Ref<AssetBundle> ui = Bundle("ui.assetbundle", "UI/Title.txt", "title");
  manager_->assetbundlesCaching["ui.assetbundle"] = ui;
  auto loader = AssetBundleAsyncLoader::Get();
  loader->Init("ui.assetbundle", nullptr);
  EXPECT_TRUE(loader->waitingList.empty());
  EXPECT_EQ(loader->waitingCount, 0);
  EXPECT_EQ(loader->assetbundle, ui);
  // Even with nothing to wait for, Init doesn't finish the loader: the asset cache is filled in
  // Update, so one step is needed.
  EXPECT_FALSE(loader->IsDone());
  EXPECT_FLOAT_EQ(loader->Progress(), 0.0f);  // nothing awaited: no share to divide

  loader->Update();
  EXPECT_TRUE(loader->IsDone());
  EXPECT_FLOAT_EQ(loader->Progress(), 1.0f);
  EXPECT_EQ(CachedText("UI/Title.txt"), "title");  // the finished bundle fills the asset cache
}

TEST_F(AssetBundleAsyncLoaderTest, WaitsForBundleAndDependencyWithProgressByShares) {
  auto request = ResourceWebRequester::Get();  // registered, never started: progress 0
  request->Init("ui.assetbundle", "unused", false);
  manager_->webRequesting["ui.assetbundle"] = request;

  const std::vector<std::string> deps = {"common.assetbundle"};
  auto loader = AssetBundleAsyncLoader::Get();
  loader->Init("ui.assetbundle", &deps);
  // The bundle itself comes first, then its dependencies. "common.assetbundle" is awaited although
  // no request for it is registered, because it isn't cached.
  EXPECT_EQ(loader->waitingList, (std::vector<std::string>{"ui.assetbundle", "common.assetbundle"}));
  EXPECT_EQ(loader->waitingCount, 2);
  loader->Update();
  EXPECT_FALSE(loader->IsDone());
  EXPECT_FLOAT_EQ(loader->Progress(), 0.0f);

  // The dependency arrives: its share is full, even before the loader steps.
  manager_->assetbundlesCaching["common.assetbundle"] = Bundle("common.assetbundle", "UI/Common.txt", "common");
  // Two shares of one half: common counts 1, the unstarted request for ui counts 0, so (1 + 0) / 2
  // = 0.5. Progress looks in the cache itself, as the waiting list still names common here.
  EXPECT_FLOAT_EQ(loader->Progress(), 0.5f);
  loader->Update();
  EXPECT_EQ(loader->waitingList, std::vector<std::string>{"ui.assetbundle"});
  // Striking common off the list must not change the result: the divisor stays the original 2, not
  // the one bundle still awaited.
  EXPECT_FLOAT_EQ(loader->Progress(), 0.5f);
  EXPECT_EQ(CachedText("UI/Common.txt"), "common");

  // A failed request leaves an empty entry: the bundle counts as arrived.
  manager_->webRequesting.clear();
  manager_->assetbundlesCaching["ui.assetbundle"] = nullptr;
  loader->Update();
  EXPECT_TRUE(loader->IsDone());
  EXPECT_FALSE(loader->assetbundle);
  // The path gets an entry with an empty asset, so whoever asks for it learns that loading is over
  // and failed, and doesn't wait on.
  EXPECT_TRUE(manager_->IsAssetLoaded("UI/Title.txt"));
  EXPECT_FALSE(manager_->GetAssetCache("UI/Title.txt"));
}

TEST_F(AssetBundleAsyncLoaderTest, DisposeReturnsTheLoaderToThePoolOnce) {
  auto loader = AssetBundleAsyncLoader::Get();
  const std::vector<std::string> deps = {"common.assetbundle"};
  loader->Init("ui.assetbundle", &deps);
  const int sequence = loader->Sequence();
  loader->Dispose();
  loader->Dispose();  // a second Dispose must not pool it twice
  EXPECT_TRUE(loader->waitingList.empty());
  EXPECT_EQ(loader->waitingCount, 0);
  EXPECT_EQ(loader->assetbundleName, "");

  // Two Gets in a row prove the single pooling: had the loader been pooled twice, the second Get
  // would return it again instead of a fresh one with a higher number.
  EXPECT_EQ(AssetBundleAsyncLoader::Get(), loader);
  EXPECT_EQ(loader->Sequence(), sequence);  // a pooled loader keeps its number
  auto fresh = AssetBundleAsyncLoader::Get();
  EXPECT_NE(fresh, loader);
  EXPECT_GT(fresh->Sequence(), sequence);
}

}  // namespace
