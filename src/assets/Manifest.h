#pragma once
// Wrapper of the engine's bundle manifest: the names, content hashes and
// dependencies of all bundles, as loaded from the manifest bundle, plus the
// raw bytes of that bundle file so it can be written to the persistent
// folder. Every list query answers empty while no manifest is loaded.
//
// Ownership: the engine owns the manifest object; this wrapper keeps a Ref.
// Threads: main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/Hash128.h"
#include "engine/core/Ref.h"

class Manifest {
 public:
  // Empty manifest; AssetbundleName is copied from ManifestBundleName().
  Manifest();

  // The process-wide name of the manifest bundle (the package name). The
  // launch sets it and the bundle manager exposes it as its static
  // ManifestBundleName property by forwarding to these two; a Manifest reads
  // it once, when constructed. Empty at process start.
  static const std::string& ManifestBundleName();
  static void SetManifestBundleName(std::string name);

  // Keeps the "AssetBundleManifest" object of `bundle`. An empty bundle logs
  // "Manifest LoadFromAssetbundle assetbundle null!" and keeps the previous
  // manifest; a bundle without that object logs one error line and leaves no
  // manifest. True when a manifest is held afterwards.
  bool LoadFromAssetbundle(const engine::Ref<engine::AssetBundle>& bundle);

  const engine::Ref<engine::AssetBundleManifest>& assetbundleManifest() const { return manifest; }
  // Number of bundles; 0 without a manifest.
  int Length() const;
  const std::string& AssetbundleName() const { return assetbundleName_; }

  // Keeps the raw bytes of the manifest bundle file for SaveToDiskCahce.
  void SaveBytes(std::vector<uint8_t> bytes);
  // Writes the kept bytes to GetPersistentDataPath(AssetbundleName) with
  // GameUtility::SafeWriteAllBytes; nothing to do (false) without bytes.
  // False also when the write fails or the name is not a safe file name.
  bool SaveToDiskCahce() const;

  // The bundle's content hash; all zero without a manifest or for a bundle
  // it doesn't list.
  engine::Hash128 GetAssetBundleHash(const std::string& name) const;
  std::vector<std::string> GetAllAssetBundleNames() const;
  std::vector<std::string> GetAllAssetBundlesWithVariant() const;
  std::vector<std::string> GetDirectDependencies(const std::string& name) const;
  std::vector<std::string> GetAllDependencies(const std::string& name) const;

  // The bundles that are new or changed in `other`, in the order of its
  // manifest: a bundle is listed when this manifest doesn't list it or lists
  // it with another hash. Bundles only this manifest lists are not reported;
  // empty when `other` holds no manifest.
  std::vector<std::string> CompareTo(const Manifest& other) const;

  engine::Ref<engine::AssetBundleManifest> manifest;
  std::vector<uint8_t> manifestBytes;
  const std::vector<std::string> emptyStringArray;

 private:
  std::string assetbundleName_;
};
