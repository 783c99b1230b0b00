#pragma once
// AssetBundleManifest: what the content build knows about all bundles of a
// game: their names, which have variants, a content hash per bundle and the
// dependencies between bundles. The manifest bundle carries it under the
// asset path "AssetBundleManifest".
//
// Stored as JSON; bundles keep the order they were given in, and every list
// query answers in that order:
//   {"bundles": [
//     {"name": "ui.login_png.assetbundle", "hash": "<32 hex digits>",
//      "variant": "",                          (optional; non-empty marks a variant)
//      "dependencies": ["ui.common.assetbundle"]}  (optional; direct dependencies)
//   ]}
//
// Dependencies may name bundles the manifest doesn't list and may form
// cycles; GetAllDependencies follows every path once and never lists the
// bundle itself.
//
// Ownership: the engine owns the object; holders keep a Ref.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundle/Hash128.h"
#include "engine/core/Object.h"

namespace engine {

class AssetBundleManifest : public Object {
 public:
  static constexpr std::string_view kAssetName = "AssetBundleManifest";

  struct BundleInfo {
    std::string name;
    Hash128 hash;
    std::string variant;
    std::vector<std::string> dependencies;
  };

  // Bundle names must be non-empty and unique; a later duplicate is dropped.
  explicit AssetBundleManifest(std::vector<BundleInfo> bundles, std::string name = std::string(kAssetName));

  // Empty, with `error` set, for text that is not a manifest.
  static Ref<AssetBundleManifest> Parse(std::span<const uint8_t> json, std::string name, std::string& error);
  // The JSON form Parse reads.
  std::string ToJson() const;

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetAllAssetBundlesWithVariant() const;
  // The all-zero hash for a bundle the manifest doesn't list.
  Hash128 GetAssetBundleHash(std::string_view bundle) const;
  // Empty for a bundle the manifest doesn't list.
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // Every bundle reachable through dependencies, depth first in listed
  // order, each once.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

  const std::vector<BundleInfo>& bundles() const { return bundles_; }

 private:
  const BundleInfo* Find(std::string_view bundle) const;
  std::vector<BundleInfo> bundles_;
  std::unordered_map<std::string, size_t> byName_;
};

}  // namespace engine
