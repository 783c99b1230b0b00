#pragma once
// PackConfig: the optional "pack.json" of a content folder, which changes how
// the packer groups assets into bundles.
//
//   {
//     "bundles": [
//       {"path": "UI/Login.png"},                            a file in a bundle of its own
//       {"path": "Sound", "name": "sound_uc_.assetbundle"}   a folder (and everything below it) as one bundle
//     ],
//     "background": ["sound_uc_.assetbundle"],               flag 1 in res_map.txt: the background download
//     "dependencies": {"ui.prefab.assetbundle": ["ui.assetbundle"]}
//   }
//
// Every key is optional. "path" is a path below Assets/AssetsPackage as it
// lies in the content folder ("Lua/Main.lua", not the packed
// "Lua/Main.lua.bytes"). "name" defaults to the bundle-name rule applied to
// that path's asset path ("ui.login_png.assetbundle", "sound.assetbundle");
// a given name must end in ".assetbundle" and be a plain file name. Several
// rules may name the same bundle. A file goes by the rule with the longest
// matching path; files no rule takes are bundled per folder.
//
// Parse checks the form only: unknown keys, wrong types, unsafe paths and
// names, repeated rule paths and self-dependencies are errors. Whether the
// paths exist and the names are bundles of the output is the packer's check.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PackConfig {
 public:
  static constexpr std::string_view FileName = "pack.json";

  struct BundleRule {
    std::string path;  // below Assets/AssetsPackage, "/"-separated
    std::string name;  // empty: by the bundle-name rule
  };

  std::vector<BundleRule> bundles;
  std::vector<std::string> background;
  // bundle name -> the bundles it depends on directly, in the file's order
  std::vector<std::pair<std::string, std::vector<std::string>>> dependencies;

  // No value, with `error` naming the first fault ("pack.json: /bundles/1/name: ..."),
  // for text that is not a valid configuration.
  static std::optional<PackConfig> Parse(std::string_view json, std::string& error);
  // The configuration of the content folder: empty when it has no pack.json.
  static std::optional<PackConfig> Load(const std::string& contentDir, std::string& error);

  // True if `name` may name a bundle file: a safe plain file name (no "/"),
  // no ",", ending in ".assetbundle".
  static bool IsValidBundleName(std::string_view name);
};
