/*
 * Delivers one asset to a callback, either at once from the cache or after a bundle loader has
 * finished. The two Init overloads choose between these paths, and on the second one Update has to
 * be called until isOver turns true. Dispose resets the loader and recycles it.
 */
#include "src/assets/AssetAsyncLoader.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleManager.h"

void AssetAsyncLoader::Init(std::string assetName, engine::Ref<engine::Object> cachedAsset, Callback callback) {
  AssetName = std::move(assetName);
  asset = std::move(cachedAsset);
  assetbundleLoader = nullptr;
  cb = std::move(callback);
  // Set before the callback, which therefore sees a finished loader; Update then returns early and
  // never calls it a second time.
  isOver = true;
  if (cb) cb(asset);
}

void AssetAsyncLoader::Init(std::string assetName, std::shared_ptr<BaseAssetBundleAsyncLoader> loader,
                            Callback callback) {
  AssetName = std::move(assetName);
  asset = nullptr;
  assetbundleLoader = std::move(loader);
  cb = std::move(callback);
  isOver = false;
}

void AssetAsyncLoader::Update() {
  if (isOver) return;
  // Without a bundle loader there is nothing to wait for: take what the cache holds.
  isOver = !assetbundleLoader || assetbundleLoader->IsDone();
  if (!isOver) return;
  // The asset comes from the manager's cache under AssetName, not from the bundle loader.
  asset = AssetBundles::AssetBundleManager::Instance()->GetAssetCache(AssetName);
  // Copied first: the callback may dispose this loader, which empties `cb`.
  Callback callback = cb;
  // Holds its own reference, since the callback may dispose or reuse this object; the bundle
  // loader is disposed only after the callback has returned.
  std::shared_ptr<BaseAssetBundleAsyncLoader> loader = assetbundleLoader;
  if (callback) callback(asset);
  if (loader) loader->Dispose();
}

float AssetAsyncLoader::Progress() const {
  if (isOver) return 1;
  return assetbundleLoader ? assetbundleLoader->Progress() : 0;
}

void AssetAsyncLoader::Dispose() {
  AssetName.clear();
  BaseAssetAsyncLoader::Dispose();
  cb = nullptr;
  isOver = true;
  // Comes last, after the fields are reset, since the object may be reused from here on.
  RecycleSelf();
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetAsyncLoader>("", "AssetAsyncLoader")
      .Base<BaseAssetAsyncLoader>()
      .StaticMethod("Get", [] { return AssetAsyncLoader::Get(); })
      .StaticMethod("Recycle", [](std::shared_ptr<AssetAsyncLoader> l) { AssetAsyncLoader::Recycle(l); }, {"loader"})
      .Method("Init",
              [](AssetAsyncLoader& l, const std::string& assetName, const Value& assetOrLoader,
                 AssetAsyncLoader::Callback callback) {
                // The kind of the value picks the overload, and with it whether the callback runs
                // inside Init or later from Update.
                if (assetOrLoader.kind() == Value::Kind::Instance)
                  l.Init(assetName, FromValue<std::shared_ptr<BaseAssetBundleAsyncLoader>>(assetOrLoader),
                         std::move(callback));
                else
                  l.Init(assetName, FromValue<Ref<Object>>(assetOrLoader), std::move(callback));
              },
              {"assetName", "asset", Arg("callback", Value())})
      .Field("isOver", &AssetAsyncLoader::isOver)
      .Field("assetbundleLoader", &AssetAsyncLoader::assetbundleLoader)
      .Field("Sequence", &AssetAsyncLoader::Sequence)
      .Field("AssetName", &AssetAsyncLoader::AssetName);
}
