#pragma once
// The resource layout's names as constants; the class holds no state.
//
// Only the first four are read at run time. The others name files and
// folders of the authoring tools and stay here so scripts see one table of
// layout names.
#include <string_view>

class AssetBundleConfig {
 public:
  AssetBundleConfig() = delete;

  // Sub-folder of both the streaming-assets and the persistent-data folder
  // that holds the resource files.
  static constexpr std::string_view AssetBundlesFolderName = "AssetBundles";
  // Suffix of every bundle name made from an asset path; a file with it is
  // stored scrambled unless its path contains "_uc_".
  static constexpr std::string_view AssetBundleSuffix = ".assetbundle";
  // Package root below "Assets/".
  static constexpr std::string_view AssetsFolderName = "AssetsPackage";
  // Package path of the asset path map.
  static constexpr std::string_view AssetsPathMapFileName = "AssetsMap.bytes";

  static constexpr std::string_view ChannelFolderName = "Channel";
  static constexpr std::string_view VariantsMapFileName = "VariantsMap.bytes";
  static constexpr std::string_view AssetBundleServerUrlFileName = "AssetBundleServerUrl.txt";
  static constexpr std::string_view VariantMapParttren = "Variant";
  // The map parsers split at their own comma, not at this one.
  static constexpr std::string_view CommonMapPattren = ",";
  static constexpr std::string_view localSvrAppPath = "Editor/AssetBundle/LocalServer/AssetBundleServer.exe";
};
