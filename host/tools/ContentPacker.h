#pragma once
// ContentPacker: turns a content folder into an application folder and a
// content server folder (what `tolva pack` runs).
//
// Content folder:
//   Assets/AssetsPackage/...   the assets; each folder holding files becomes one bundle,
//                              named by the bundle-name rule of its asset path
//                              ("Lua/Launcher" -> "lua.launcher.assetbundle"); a file directly
//                              in Assets/AssetsPackage gets a bundle of its own
//   pack.json                  optional bundle rules, background files, dependencies (PackConfig)
//   Resources/                 optional built-in resources, copied as they are
//   Scenes/scenes.json         optional scene list (with its scenes); without it the app gets a
//                              launch scene holding the object "GameLaunch" with GameLaunch
// Names starting with "." are skipped in Assets/AssetsPackage and Scenes.
// A link, or one of these folders, leading out of the content folder fails the
// pack (whatever is listed gets shipped and served); a link to a file inside
// is packed as that file. Links to folders, dangling links and special files
// are skipped with one warning line each.
//
// Assets by extension: ".lua" a text asset under the package path "X.lua.bytes" (the
// script loader's name for module "X"); ".png" a texture; ".sprite" a sprite over
// a texture of the same bundle (JSON as Sprite's description, "texture" relative
// to the sprite's folder, default the ".png" of the same name); ".wav"/".ogg" an
// audio clip; ".prefab"/".json" an object template (a JSON object); anything else
// a text asset (bytes). Every image, sound and template is decoded once, so a
// broken file fails the pack instead of the game.
//
// Application folder:
//   StreamingAssets/res_version.bytes            the version, where the launch reads it
//   StreamingAssets/AssetBundles/                the bundles (scrambled with PackTool's current key
//                                                unless their name contains "_uc_"), the manifest
//                                                bundle named after the package, the path map
//                                                bundle, package_name.bytes, assetbundls_size.bytes,
//                                                res_map.txt
//   Resources/, Scenes/scenes.json (+ scenes)
// Server folder:
//   v<version>/res_map.txt and every file it lists, the same bytes as the app's
//   version.txt                                  the newest version packed there
//
// Signed packs (Options::signKeyFile, an Ed25519 private key PEM) add
// v<version>/res_map.txt.sig, the signature of "v" + version + a line feed +
// the exact res_map.txt bytes (ResMapSignature::SignedText),
// and StreamingAssets/AssetBundles/res_map.pub, the public key. Neither is
// listed in res_map.txt: the key must come only from the packaged folder, never
// from a download into the persistent one, and the signature is not a
// resource. The key file may not lie inside the content's packed folders, the
// application folder or the server folder, which all get shipped or served.
//
// Compression (Options::level, 1..22; 0 stores everything raw): each entry of
// a bundle is compressed with zstd when that saves at least 5 % of it
// (BundleWriter); PNG and OGG data, already compressed, are stored raw.
//
// Patches (Options::previous, each an earlier version folder "v<V>" holding
// its res_map.txt, or a server folder whose version.txt names one): for every
// file of the new map whose md5 differs from an earlier version's, the bytes
// of that version's file (checked against its own map) are the reference of
// a patch (BinaryPatch) to the new bytes, written as
// v<version>/patches/<name>.<base md5>.patch and listed in
// v<version>/patches.txt (PatchIndex) when it is smaller than the file. The
// resource map itself is the same with or without patches. A signed pack
// signs the index too (patches.txt.sig). Neither the index, its signature
// nor the patches are listed in res_map.txt.
//
// The version file stays out of AssetBundles on purpose: anything there is
// listed in res_map.txt and downloaded by an update into the persistent
// folder, where "res_version.bytes" is the installed-version marker; an
// interrupted update would then claim a version it hasn't installed.
//
// Reproducible: walks are sorted and nothing but the input goes into the
// output. Safe: every input is read and checked first; each output folder is
// staged and swapped in whole (StagedFolder), res_map.txt written last,
// version.txt after its version folder. Bundles are streamed from their
// entries into the stages, so an asset is held in memory once, not again as
// a bundle (while one entry is compressed, its compressed copy joins it for
// that moment; then only the smaller one stays). A failed pack logs one error
// line, leaves the outputs as they were and returns false.
#include <string>
#include <string_view>
#include <vector>

#include "src/assets/DownloadItem.h"
#include "src/core/BuildUtils.h"
#include "src/update/PatchIndex.h"

class ContentPacker {
 public:
  static constexpr std::string_view DefaultPackageName = "Test";
  static constexpr std::string_view ResMapFileName = BuildUtils::ResMapFileName;
  static constexpr std::string_view ServerVersionFileName = BuildUtils::ServerVersionFileName;
  // Relative to the application folder.
  static constexpr std::string_view SceneListFile = "Scenes/scenes.json";
  static constexpr std::string_view ResourcesFolder = "Resources";
  static constexpr std::string_view StreamingAssetsFolder = "StreamingAssets";

  // Chosen by measurement (README.md, "Content"): the smallest bundles
  // before the compression time grows steeply; loading costs the same at
  // every level.
  static constexpr int DefaultLevel = 19;

  struct Options {
    std::string contentDir;
    std::string appDir;
    std::string serverDir;
    std::string version;
    std::string packageName = std::string(DefaultPackageName);
    std::string signKeyFile;  // optional: sign res_map.txt with this private key PEM file
    int level = DefaultLevel;  // zstd level of bundle entries; 0: none
    std::vector<std::string> previous;  // earlier version folders (or server folders) to patch from
  };

  // What a successful pack wrote.
  struct Result {
    std::vector<std::string> bundles;  // the bundles the manifest lists, sorted
    std::vector<DownloadItem> files;   // res_map.txt, in file order
    std::string serverVersion;         // what version.txt holds now
    std::string publicKey;             // the public key PEM written beside the bundles; empty if unsigned
    std::vector<PatchItem> patches;    // patches.txt, in file order
    uint64_t entryBytes = 0;           // the bundles' entries, uncompressed
    uint64_t storedEntryBytes = 0;     // the same entries as stored
  };

  explicit ContentPacker(Options options);

  bool Pack();
  const std::string& error() const { return error_; }
  const Result& result() const { return result_; }

  // Three or more "."-separated parts, each decimal digits that fit a 32-bit integer.
  static bool IsValidVersion(std::string_view version);
  // The package name also names the channel kind, so the client accepts only
  // "Test" or a decimal number.
  static bool IsValidPackageName(std::string_view name);

 private:
  bool CheckOptions();
  bool LoadSignKey(std::string& privatePem, std::string& publicPem);
  bool FindPrevious();
  bool Fail(std::string why);

  Options options_;
  std::vector<std::string> previousFolders_;  // the version folders of options_.previous
  std::string error_;
  Result result_;
};
