/*
 * Describes an entry of the path map to scripts, which can create one and reach both strings.
 */
#include "src/assets/ResourcesMapItem.h"

// Script description.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ResourcesMapItem>("", "ResourcesMapItem")
      .Constructor<>()
      .Field("assetbundleName", &ResourcesMapItem::assetbundleName)
      .Field("assetName", &ResourcesMapItem::assetName);
}
