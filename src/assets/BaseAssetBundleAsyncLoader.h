#pragma once
// BaseAssetBundleAsyncLoader: an operation that ends with a loaded bundle,
// as AssetBundleManager::LoadAssetBundleAsync hands it to the caller.
#include <string>

#include "engine/bundle/AssetBundle.h"
#include "engine/core/Ref.h"
#include "src/assets/ResourceAsyncOperation.h"

class BaseAssetBundleAsyncLoader : public ResourceAsyncOperation {
 public:
  // Empties the bundle name and the bundle.
  void Dispose() override;

  std::string assetbundleName;
  // The manager's cached bundle once loaded; empty before, and after a failed load.
  engine::Ref<engine::AssetBundle> assetbundle;

 protected:
  BaseAssetBundleAsyncLoader() = default;
};
