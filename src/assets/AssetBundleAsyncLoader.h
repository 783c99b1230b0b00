#pragma once
// AssetBundleAsyncLoader: waits until a bundle and all its dependencies are
// in the bundle manager's cache, filling the manager's asset cache as each
// one arrives (the dependencies' assets, then the bundle's own).
//
// A bundle counts as arrived once the manager has an entry for it, even an
// empty one after a failed request, so a loader always finishes; its
// `assetbundle` is then empty and callers must test it.
//
// Pooled: Dispose returns the loader to `pool`, and Get takes the oldest
// pooled loader before making a new one, whose waiting list is reused.
#include <cstdint>
#include <string>
#include <vector>

#include "src/assets/BaseAssetBundleAsyncLoader.h"
#include "src/assets/PooledOperation.h"

// Recycle, pool and sequence come from PooledOperation.
class AssetBundleAsyncLoader : public BaseAssetBundleAsyncLoader,
                               public PooledOperation<AssetBundleAsyncLoader> {
 public:
  // A pooled loader, or a new one numbered through the read-only Sequence.
  static std::shared_ptr<AssetBundleAsyncLoader> Get() {
    return PooledOperation::Get([](AssetBundleAsyncLoader& item, int32_t number) { item.sequence_ = number; });
  }

  // Prepares the load of `name` with its dependency list from the manifest
  // (null without a manifest): awaits every one of them the manager hasn't
  // loaded yet.
  void Init(std::string name, const std::vector<std::string>* dependances);

  void Update() override;
  bool IsDone() const override { return isOver; }
  // 1 when done; else each awaited bundle has a share of 1/waitingCount:
  // full for a bundle that has arrived, its request's progress times the
  // share for one still on its way.
  float Progress() const override;

  // Clears the waiting list and the bundle, then returns to the pool.
  void Dispose() override;

  int32_t Sequence() const { return sequence_; }

  // Bundle names still awaited.
  std::vector<std::string> waitingList;
  // Length of waitingList right after Init.
  int32_t waitingCount = 0;
  bool isOver = false;

 private:
  friend class PooledOperation<AssetBundleAsyncLoader>;
  AssetBundleAsyncLoader() = default;
  int32_t sequence_ = 0;
};
