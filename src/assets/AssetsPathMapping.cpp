/*
 * Parses the path map text into three tables and answers lookups from them. Initialize writes each
 * accepted line to all three, pathLookup first because its insertion is also the duplicate test.
 * The queries only read, and report unknown names through false, an empty list or no value. The
 * constructor works out where the map itself is stored, so those names are available before any
 * text has been parsed.
 */
#include "src/assets/AssetsPathMapping.h"

#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleConfig.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/SafePath.h"
#include "engine/core/StringUtil.h"
#include "src/core/Logger.h"


// The bundle name is derived from assetName_, which works because members are initialised in
// declaration order; assetName_ must stay declared before assetbundleName_.
AssetsPathMapping::AssetsPathMapping()
    : assetName_(AssetBundleUtility::PackagePathToAssetsPath(AssetBundleConfig::AssetsPathMapFileName)),
      assetbundleName_(AssetBundleUtility::AssetBundlePathToAssetBundleName(assetName_).value_or(std::string())) {}

bool AssetsPathMapping::Initialize(std::string_view content) {
  if (content.empty()) return true;
  // Splitting at "\r\n" first and then at "\n" treats CR LF pairs as LF and
  // leaves a lone CR in place.
  size_t lineNumber = 0;
  for (std::string_view crlfLine : engine::SplitString(content, "\r\n")) {
    const std::vector<std::string_view> lines = engine::SplitString(crlfLine, "\n");
    for (std::string_view line : lines) {
      // Counted before any skip, so empty and too short lines still advance the number shown in
      // the error.
      ++lineNumber;
      if (line.empty()) continue;
      const std::vector<std::string_view> parts = engine::SplitString(line, ",");
      if (parts.size() < 2) continue;
      // The parts are views into `content`, so they are copied into strings the tables can keep.
      // Nothing is trimmed: a space after the comma becomes part of the package path.
      std::string bundle(parts[0]);
      std::string path(parts[1]);
      ResourcesMapItem item;
      item.assetbundleName = bundle;
      item.assetName = path;
      // `path` is copied as the key because the error message and the other two tables still need
      // it.
      if (!pathLookup.emplace(path, std::move(item)).second) {
        Logger::LogError("Asset path map format error at line {0}: package path {1} occurs twice", lineNumber,
                         SafePath::Printable(path));
        // Leaves before the other two tables are touched, so a refused line adds nothing to any of
        // them.
        return false;
      }
      // A package path new to pathLookup can't be in any bundle's list yet,
      // so the append never repeats an entry.
      assetsLookup[bundle].push_back(path);
      // Moves both strings, so this has to stay their last use.
      assetbundleLookup.emplace(std::move(path), std::move(bundle));
    }
  }
  return true;
}

bool AssetsPathMapping::MapAssetPath(const std::string& assetPath, std::string& assetbundleName,
                                     std::string& assetName) const {
  // Looked up before the outputs are emptied, in case one of them is `assetPath`.
  auto it = pathLookup.find(assetPath);
  assetbundleName.clear();
  assetName.clear();
  if (it == pathLookup.end()) return false;
  assetbundleName = it->second.assetbundleName;
  assetName = it->second.assetName;
  return true;
}

const std::vector<std::string>& AssetsPathMapping::GetAllAssetNames(const std::string& assetbundleName) const {
  auto it = assetsLookup.find(assetbundleName);
  // Hands out a reference instead of a copy. A later Initialize that adds paths to the same bundle
  // changes the list behind it.
  return it == assetsLookup.end() ? emptyList : it->second;
}

std::optional<std::string> AssetsPathMapping::GetAssetBundleName(const std::string& assetName) const {
  auto it = assetbundleLookup.find(assetName);
  if (it == assetbundleLookup.end()) return std::nullopt;
  return it->second;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetsPathMapping>("", "AssetsPathMapping")
      .Constructor<>()
      .Field("pathLookup", &AssetsPathMapping::pathLookup)
      .Field("assetsLookup", &AssetsPathMapping::assetsLookup)
      .Field("assetbundleLookup", &AssetsPathMapping::assetbundleLookup)
      .Field("emptyList", &AssetsPathMapping::emptyList)
      .Property("AssetbundleName", &AssetsPathMapping::AssetbundleName)
      .Property("AssetName", &AssetsPathMapping::AssetName)
      .Method("Initialize", &AssetsPathMapping::Initialize, {"content"})
      .Method("MapAssetPath", &AssetsPathMapping::MapAssetPath, {"assetPath", "assetbundleName", "assetName"})
      .Method("GetAllAssetNames", &AssetsPathMapping::GetAllAssetNames, {"assetbundleName"})
      .Method("GetAssetBundleName",
              [](const AssetsPathMapping& map, const std::string& assetName) -> Value {
                // An unknown package path reaches scripts as nil, not as an empty string.
                auto name = map.GetAssetBundleName(assetName);
                return name ? Value(std::move(*name)) : Value();
              },
              {"assetName"});
}
