/*
 * Answers queries about bundles from an engine manifest and can write the manifest bundle's raw
 * bytes to disk. LoadFromAssetbundle sets the manifest the queries read, while SaveBytes fills a
 * separate buffer that SaveToDiskCahce writes; neither touches the other's data. The bundle name
 * is shared by the process and copied at construction, so it has to be set before a Manifest is
 * made. CompareTo sets two manifests side by side to find the bundles that differ.
 */
#include "src/assets/Manifest.h"

#include <unordered_map>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/core/Logger.h"
#include "src/platform/GameUtility.h"

namespace {

// A function-local static is built on first use, so static initialisers elsewhere can call this
// whatever order they run in.
std::string& SharedManifestBundleName() {
  static std::string name;
  return name;
}

}  // namespace

Manifest::Manifest() : assetbundleName_(ManifestBundleName()) {}

const std::string& Manifest::ManifestBundleName() { return SharedManifestBundleName(); }

void Manifest::SetManifestBundleName(std::string name) { SharedManifestBundleName() = std::move(name); }

bool Manifest::LoadFromAssetbundle(const engine::Ref<engine::AssetBundle>& bundle) {
  if (!bundle) {
    Logger::LogError("Manifest LoadFromAssetbundle assetbundle null!");
    // Still true if an earlier load succeeded, so a true result doesn't prove that this call
    // loaded anything.
    return static_cast<bool>(manifest);
  }
  manifest = bundle->LoadAsset<engine::AssetBundleManifest>(engine::AssetBundleManifest::kAssetName);
  if (!manifest) {
    Logger::LogError("Manifest LoadFromAssetbundle: no {0} in bundle {1}", engine::AssetBundleManifest::kAssetName,
                     bundle->name());
    return false;
  }
  return true;
}

int Manifest::Length() const { return manifest ? static_cast<int>(manifest->bundles().size()) : 0; }

// Replaces bytes kept earlier. They are not parsed, so the queries answer as before until
// LoadFromAssetbundle runs.
void Manifest::SaveBytes(std::vector<uint8_t> bytes) { manifestBytes = std::move(bytes); }

bool Manifest::SaveToDiskCahce() const {
  if (manifestBytes.empty()) return false;
  const std::string path = AssetBundleUtility::GetPersistentDataPath(assetbundleName_);
  // An empty name would address the folder itself; an unsafe one was logged.
  if (assetbundleName_.empty() || path.empty()) return false;
  // The bytes are kept after the write, so a failed save can be tried again.
  return GameUtility::SafeWriteAllBytes(path, manifestBytes);
}

// An all-zero result doesn't prove that the bundle is missing, since a listed one may carry that
// hash.
engine::Hash128 Manifest::GetAssetBundleHash(const std::string& name) const {
  return manifest ? manifest->GetAssetBundleHash(name) : engine::Hash128{};
}

std::vector<std::string> Manifest::GetAllAssetBundleNames() const {
  return manifest ? manifest->GetAllAssetBundles() : emptyStringArray;
}

std::vector<std::string> Manifest::GetAllAssetBundlesWithVariant() const {
  return manifest ? manifest->GetAllAssetBundlesWithVariant() : emptyStringArray;
}

std::vector<std::string> Manifest::GetDirectDependencies(const std::string& name) const {
  return manifest ? manifest->GetDirectDependencies(name) : emptyStringArray;
}

std::vector<std::string> Manifest::GetAllDependencies(const std::string& name) const {
  return manifest ? manifest->GetAllDependencies(name) : emptyStringArray;
}

// With A=1 and B=2 here and A=1, B=3 and C=4 in `other`, the result is B, C: B has another hash
// and C is new.
std::vector<std::string> Manifest::CompareTo(const Manifest& other) const {
  std::vector<std::string> changed;
  if (!other.manifest) return changed;
  // Membership is by name, not by hash: a listed bundle may carry the
  // all-zero hash.
  std::unordered_map<std::string, engine::Hash128> mine;
  // Without a manifest of its own the table stays empty, and every bundle of `other` counts as
  // new.
  if (manifest)
    for (const auto& b : manifest->bundles()) mine.emplace(b.name, b.hash);
  for (const auto& b : other.manifest->bundles()) {
    auto it = mine.find(b.name);
    if (it == mine.end() || it->second != b.hash) changed.push_back(b.name);
  }
  return changed;
}

// Script description. Hashes reach scripts in their text form (32 hex
// digits, all zeros for "no hash"), which they can compare and print.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Manifest>("", "Manifest")
      .Constructor<>()
      .Field("manifest", &Manifest::manifest)
      .Field("manifestBytes", &Manifest::manifestBytes)
      .Field("emptyStringArray", &Manifest::emptyStringArray)
      .Property("assetbundleManifest", &Manifest::assetbundleManifest)
      .Property("Length", &Manifest::Length)
      .Property("AssetbundleName", &Manifest::AssetbundleName)
      .Method("LoadFromAssetbundle", &Manifest::LoadFromAssetbundle, {"assetbundle"})
      .Method("SaveBytes", &Manifest::SaveBytes, {"bytes"})
      .Method("SaveToDiskCahce", &Manifest::SaveToDiskCahce)
      .Method("GetAssetBundleHash",
              [](const Manifest& m, const std::string& name) { return m.GetAssetBundleHash(name).ToString(); },
              {"name"})
      .Method("GetAllAssetBundleNames", &Manifest::GetAllAssetBundleNames)
      .Method("GetAllAssetBundlesWithVariant", &Manifest::GetAllAssetBundlesWithVariant)
      .Method("GetDirectDependencies", &Manifest::GetDirectDependencies, {"name"})
      .Method("GetAllDependencies", &Manifest::GetAllDependencies, {"name"})
      .Method("CompareTo", &Manifest::CompareTo, {"other"});
}
