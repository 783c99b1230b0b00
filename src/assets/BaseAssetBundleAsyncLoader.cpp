/*
 * Clears a bundle operation's name and result on disposal, and describes both fields to scripts on
 * top of what ResourceAsyncOperation offers.
 */
#include "src/assets/BaseAssetBundleAsyncLoader.h"

#include "engine/reflect/ClassBuilder.h"

void BaseAssetBundleAsyncLoader::Dispose() {
  assetbundleName.clear();
  assetbundle = nullptr;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BaseAssetBundleAsyncLoader>("", "BaseAssetBundleAsyncLoader")
      .Base<ResourceAsyncOperation>()
      .Field("assetbundleName", &BaseAssetBundleAsyncLoader::assetbundleName)
      .Field("assetbundle", &BaseAssetBundleAsyncLoader::assetbundle);
}
