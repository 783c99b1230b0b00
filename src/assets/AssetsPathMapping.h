#pragma once
// The parsed asset path map ("AssetsMap.bytes"): which bundle carries each
// package path, and which package paths each bundle carries.
//
// Format: CR LF pairs become LF, then the text is split at LF. Each non-empty
// line reads "bundle name,package path"; it is split at every comma, lines
// with fewer than two parts are skipped and a third and later parts are
// ignored. A bundle name may appear on many lines, a package path on one
// only.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/assets/ResourcesMapItem.h"

class AssetsPathMapping {
 public:
  AssetsPathMapping();

  // Parses `content` into the maps; empty text does nothing. A package path
  // met a second time (also one already read by an earlier call) is a format
  // error: one error line naming the line number is logged, parsing stops,
  // the entries read before stay, and the result is false.
  bool Initialize(std::string_view content);

  // Both outputs are emptied first; for a known package path they receive its
  // bundle name and package path and the result is true.
  bool MapAssetPath(const std::string& assetPath, std::string& assetbundleName, std::string& assetName) const;
  // The package paths of a bundle in file order, or `emptyList` (the same
  // object every time) for a bundle the map doesn't hold.
  const std::vector<std::string>& GetAllAssetNames(const std::string& assetbundleName) const;
  // The bundle of a package path, or no value.
  std::optional<std::string> GetAssetBundleName(const std::string& assetName) const;

  // "assetsmap_bytes.assetbundle": the bundle that carries the map file.
  const std::string& AssetbundleName() const { return assetbundleName_; }
  // "Assets/AssetsPackage/AssetsMap.bytes": the map file's asset path there.
  const std::string& AssetName() const { return assetName_; }

  // package path -> its entry
  std::unordered_map<std::string, ResourcesMapItem> pathLookup;
  // bundle name -> its package paths, in file order, without repeats
  std::unordered_map<std::string, std::vector<std::string>> assetsLookup;
  // package path -> bundle name
  std::unordered_map<std::string, std::string> assetbundleLookup;
  // Returned for unknown bundles; never changes.
  const std::vector<std::string> emptyList;

 private:
  std::string assetName_;
  std::string assetbundleName_;
};
