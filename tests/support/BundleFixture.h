#pragma once
// A temporary app folder for the resource system and a builder of the files
// the bundle manager reads.
//
//   BundleFixture app("tolva.test");          // the manifest bundle's name
//   app.Install();                            // the current world's folders + manifest name
//   app.AddBundle("ui.assetbundle", {{"UI/Title.txt", "hello"}}, {"common.assetbundle"});
//   app.AddBundle("common.assetbundle", {{"UI/Common.txt", "shared"}});
//   app.WriteAll();                           // into the streaming bundle folder
//
// Layout: root/StreamingAssets/AssetBundles and root/Persistent/AssetBundles.
// WriteAll writes every declared bundle (scrambled by the file rule: a name
// ending in ".assetbundle" without "_uc_", unless SetScramble(false)), the
// manifest bundle (an "AssetBundleManifest" asset listing the bundles with
// their dependencies), the path map bundle "assetsmap_bytes.assetbundle"
// (its text asset "Assets/AssetsPackage/AssetsMap.bytes" maps every asset's
// package path to its bundle) and "res_map.txt" (one line per written file:
// name, MD5 of the stored bytes, size, flag). The folder is removed when the
// fixture goes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/AssetType.h"

namespace tolva::test {

class BundleFixture {
 public:
  struct Asset {
    // Stored under "Assets/AssetsPackage/" + packagePath.
    std::string packagePath;
    std::string data;
    engine::AssetType type = engine::AssetType::TextAsset;
  };
  struct Bundle {
    std::string name;
    std::vector<Asset> assets;
    // Direct dependencies, as the manifest lists them.
    std::vector<std::string> dependencies;
    // The res_map flag (1: a background file).
    uint8_t flag = 0;
  };

  explicit BundleFixture(std::string manifestBundleName = "tolva.test");
  ~BundleFixture();
  BundleFixture(const BundleFixture&) = delete;
  BundleFixture& operator=(const BundleFixture&) = delete;

  // Points the current world's streaming-assets and persistent-data folders
  // here and sets the process-wide manifest bundle name.
  void Install() const;

  const std::string& root() const { return root_; }
  const std::string& manifestBundleName() const { return manifestBundleName_; }
  std::string StreamingAssetsPath() const;
  std::string PersistentDataPath() const;
  // The bundle folders, or a file in them.
  std::string StreamingBundlePath(std::string_view name = {}) const;
  std::string PersistentBundlePath(std::string_view name = {}) const;
  // The bytes of a file in the persistent bundle folder, or "<missing>".
  std::string PersistentBundleBytes(std::string_view name) const;
  // The bytes of any file, or "<missing>".
  static std::string FileBytes(const std::string& path);

  BundleFixture& AddBundle(Bundle bundle);
  BundleFixture& AddBundle(std::string name, std::vector<Asset> assets, std::vector<std::string> dependencies = {});
  // Off: files are written as built, even under a scrambled name.
  BundleFixture& SetScramble(bool on);
  const std::vector<Bundle>& bundles() const { return bundles_; }

  // The file rule for scrambled bundles.
  static bool IsScrambledName(std::string_view name);
  // A bundle file's bytes as built, before scrambling.
  static std::vector<uint8_t> Build(const std::vector<Asset>& assets);
  // The stored bytes of a file named `name` with the content `plain`.
  std::vector<uint8_t> Stored(std::string_view name, std::vector<uint8_t> plain) const;

  // Each returns the names it wrote into `folder`.
  std::vector<std::string> WriteBundles(const std::string& folder) const;
  std::string WriteManifest(const std::string& folder) const;
  std::string WritePathMap(const std::string& folder) const;
  // One line per named file of `folder`, in the given order.
  void WriteResMap(const std::string& folder, const std::vector<std::string>& names) const;
  // Bundles, manifest, path map and res_map.txt into `folder` (the
  // streaming bundle folder when empty).
  void WriteAll(std::string folder = {}) const;

  // Writes a file, creating its folders; fails the test on error.
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
  static void WriteFile(const std::string& path, std::string_view text);

 private:
  std::string root_;
  std::string manifestBundleName_;
  std::vector<Bundle> bundles_;
  bool scramble_ = true;
};

}  // namespace tolva::test
