/*
 * Empties the asset reference on disposal and describes the loader to scripts, with its asset as a
 * field.
 */
#include "src/assets/BaseAssetAsyncLoader.h"

#include "engine/reflect/ClassBuilder.h"

void BaseAssetAsyncLoader::Dispose() { asset = nullptr; }

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BaseAssetAsyncLoader>("", "BaseAssetAsyncLoader")
      .Base<ResourceAsyncOperation>()
      .Field("asset", &BaseAssetAsyncLoader::asset);
}
