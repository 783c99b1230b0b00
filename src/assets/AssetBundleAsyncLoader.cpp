/*
 * Follows one bundle load by asking the manager which names have a cache entry. Init lists those
 * still lacking one, Update strikes out what has arrived since, and Progress turns the rest into a
 * fraction. Init must precede every reuse, because it resets a recycled loader. It doesn't mark
 * the loader done, so even a load with nothing to await needs one Update.
 */
#include "src/assets/AssetBundleAsyncLoader.h"

#include <algorithm>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/ResourceWebRequester.h"

using AssetBundles::AssetBundleManager;

void AssetBundleAsyncLoader::Init(std::string name, const std::vector<std::string>* dependances) {
  AssetBundleManager* manager = AssetBundleManager::Instance();
  waitingList.clear();
  assetbundleName = std::move(name);
  isOver = false;
  assetbundle = manager->GetAssetBundleCache(assetbundleName);
  if (!manager->IsAssetBundleLoaded(assetbundleName)) waitingList.push_back(assetbundleName);
  if (dependances) {
    for (const std::string& dependance : *dependances)
      if (!manager->IsAssetBundleLoaded(dependance)) waitingList.push_back(dependance);
  }
  waitingCount = static_cast<int32_t>(waitingList.size());
}

void AssetBundleAsyncLoader::Update() {
  if (isOver) return;
  AssetBundleManager* manager = AssetBundleManager::Instance();
  // Walked from the back so that erasing an entry doesn't shift the ones still to visit.
  for (size_t i = waitingList.size(); i-- > 0;) {
    const std::string name = waitingList[i];
    if (!manager->IsAssetBundleLoaded(name)) continue;
    if (name == assetbundleName)
      assetbundle = manager->GetAssetBundleCache(name);
    else
      manager->AddAssetbundleAssetsCache(name);
    waitingList.erase(waitingList.begin() + static_cast<std::ptrdiff_t>(i));
  }
  isOver = waitingList.empty();
  // The bundle's own assets go in last, even when the bundle was cached before Init and so wasn't
  // in the list.
  if (isOver) manager->AddAssetbundleAssetsCache(assetbundleName);
}

float AssetBundleAsyncLoader::Progress() const {
  if (isOver) return 1;
  // Nothing was awaited but Update hasn't run yet; this also keeps the share below from dividing
  // by zero.
  if (waitingCount <= 0) return 0;
  AssetBundleManager* manager = AssetBundleManager::Instance();
  const float share = 1.0f / static_cast<float>(waitingCount);
  const size_t arrivedEarlier = static_cast<size_t>(waitingCount) > waitingList.size()
                                    ? static_cast<size_t>(waitingCount) - waitingList.size()
                                    : 0;
  // With 4 awaited at Init and 2 left, the arrived ones give 2 * 0.25 = 0.5; a request at 0.5 for
  // one of the rest adds 0.125, making 0.625.
  float progress = share * static_cast<float>(arrivedEarlier);
  for (const std::string& name : waitingList) {
    if (manager->IsAssetBundleLoaded(name)) {
      progress += share;  // arrived; this loader just hasn't stepped since
    } else if (std::shared_ptr<ResourceWebRequester> request = manager->GetAssetBundleAsyncCreater(name)) {
      progress += share * std::clamp(request->Progress(), 0.0f, 1.0f);
    }
  }
  return std::clamp(progress, 0.0f, 1.0f);
}

void AssetBundleAsyncLoader::Dispose() {
  waitingList.clear();
  waitingCount = 0;
  BaseAssetBundleAsyncLoader::Dispose();
  RecycleSelf();
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetBundleAsyncLoader>("", "AssetBundleAsyncLoader")
      .Base<BaseAssetBundleAsyncLoader>()
      .StaticMethod("Get", [] { return AssetBundleAsyncLoader::Get(); })
      .StaticMethod("Recycle", [](std::shared_ptr<AssetBundleAsyncLoader> l) { AssetBundleAsyncLoader::Recycle(l); },
                    {"loader"})
      .Method("Init",
              [](AssetBundleAsyncLoader& l, const std::string& name, const Value& dependances) {
                // Nil acts like a load without a manifest: only the bundle itself is awaited.
                if (dependances.IsNil()) return l.Init(name, nullptr);
                std::vector<std::string> list = FromValue<std::vector<std::string>>(dependances);
                l.Init(name, &list);
              },
              {"assetbundleName", "dependances"})
      .Field("waitingList", &AssetBundleAsyncLoader::waitingList)
      .Field("waitingCount", &AssetBundleAsyncLoader::waitingCount)
      .Field("isOver", &AssetBundleAsyncLoader::isOver)
      .Property("Sequence", &AssetBundleAsyncLoader::Sequence);
}
