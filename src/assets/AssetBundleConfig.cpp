/*
 * Exposes the resource layout constants to scripts as a static class, each under the same name as
 * in C++.
 */
#include "src/assets/AssetBundleConfig.h"

// Script description.
#include "engine/reflect/ClassBuilder.h"

// The entries are listed by hand, so a new constant in the header needs its own line here; a
// changed value doesn't, as it is read from the header.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetBundleConfig>("", "AssetBundleConfig")
      .Static()
      .Constant("AssetBundlesFolderName", AssetBundleConfig::AssetBundlesFolderName)
      .Constant("AssetBundleSuffix", AssetBundleConfig::AssetBundleSuffix)
      .Constant("AssetsFolderName", AssetBundleConfig::AssetsFolderName)
      .Constant("AssetsPathMapFileName", AssetBundleConfig::AssetsPathMapFileName)
      .Constant("ChannelFolderName", AssetBundleConfig::ChannelFolderName)
      .Constant("VariantsMapFileName", AssetBundleConfig::VariantsMapFileName)
      .Constant("AssetBundleServerUrlFileName", AssetBundleConfig::AssetBundleServerUrlFileName)
      .Constant("VariantMapParttren", AssetBundleConfig::VariantMapParttren)
      .Constant("CommonMapPattren", AssetBundleConfig::CommonMapPattren)
      .Constant("localSvrAppPath", AssetBundleConfig::localSvrAppPath);
}
