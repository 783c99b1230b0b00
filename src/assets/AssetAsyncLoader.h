#pragma once
// AssetAsyncLoader: the load of one asset by package path. Either the asset
// is already cached (the loader is done at once and has already called its
// callback when Init returns), or it waits for the bundle loader of the
// asset's bundle and then takes the asset from the manager's asset cache.
//
// Ownership: the bundle loader it waits for belongs to it, and it disposes
// that loader once done. Its own Dispose returns it to `pool` but leaves
// `assetbundleLoader` as it is; the next Init replaces it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "src/assets/BaseAssetAsyncLoader.h"
#include "src/assets/BaseAssetBundleAsyncLoader.h"
#include "src/assets/PooledOperation.h"

// Get, Recycle, pool and sequence come from PooledOperation.
class AssetAsyncLoader : public BaseAssetAsyncLoader, public PooledOperation<AssetAsyncLoader> {
 public:
  // Called with the loaded asset (empty if its bundle didn't hold it).
  using Callback = std::function<void(engine::Ref<engine::Object>)>;

  // For a cached asset: done at once; calls `callback(asset)` before returning.
  void Init(std::string assetName, engine::Ref<engine::Object> cachedAsset, Callback callback);
  // For an asset whose bundle is being loaded by `loader`.
  void Init(std::string assetName, std::shared_ptr<BaseAssetBundleAsyncLoader> loader, Callback callback);

  void Update() override;
  bool IsDone() const override { return isOver; }
  // 1 when done, else the bundle loader's progress.
  float Progress() const override;

  // Empties AssetName, asset and the callback, marks the loader done and
  // returns it to the pool.
  void Dispose() override;

  bool isOver = false;
  std::shared_ptr<BaseAssetBundleAsyncLoader> assetbundleLoader;
  Callback cb;
  int32_t Sequence = 0;
  // Package path of the asset.
  std::string AssetName;

 private:
  friend class PooledOperation<AssetAsyncLoader>;
  AssetAsyncLoader() = default;
};
