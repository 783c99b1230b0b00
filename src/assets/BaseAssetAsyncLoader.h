#pragma once
// BaseAssetAsyncLoader: an operation that ends with one loaded asset, as
// AssetBundleManager::LoadAssetAsync hands it to the caller.
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "src/assets/ResourceAsyncOperation.h"

class BaseAssetAsyncLoader : public ResourceAsyncOperation {
 public:
  // Empties the asset.
  void Dispose() override;

  // The asset once loaded; empty before, and when its bundle didn't hold it.
  engine::Ref<engine::Object> asset;

 protected:
  BaseAssetAsyncLoader() = default;
};
