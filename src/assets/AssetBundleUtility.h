#pragma once
// Path rules of the resource system: where resource files live, how a
// relative file name becomes the path or URL a request loads, and how an
// asset path becomes the name of the bundle that carries it.
//
// Two folders hold resource files under the same relative names: the
// streaming bundle folder (read-only streaming-assets folder + "/AssetBundles",
// read through web requests only) and the persistent bundle folder (writable
// persistent-data folder + "/AssetBundles"). A persistent copy replaces the
// packaged one; GetAssetBundleFileUrl looks again every time it is asked, so a
// file the updater has just written is used by the next request.
//
// Joining is "Combine": the two parts joined with one "/" (none is added when
// the first part is empty or already ends with "/"; an empty second part
// leaves the first unchanged).
//
// Unsafe names. Every builder below that joins a file name to the streaming
// or the persistent folder (GetStreamingAssetsFilePath,
// GetStreamingAssetsDataPath, GetAssetsFilePath, GetPersistentDataPath,
// GetPersistentFilePath, CheckPersistentFileExsits, GetAssetBundleFileUrl)
// accepts an empty name (meaning the folder itself) or a name that passes
// SafePath::IsSafeRelativePath. Any other name (absolute, with a "." or ".."
// segment, a "\", a control character or an empty segment) is refused: one
// error line "Unsafe resource file name refused: \"...\"" is logged and the
// result is an empty string (false for CheckPersistentFileExsits). Callers
// treat an empty path or URL as a failed request. So no name from a map, a
// server or a script ever yields a path outside those folders.
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/Application.h"

class AssetBundleUtility {
 public:
  AssetBundleUtility() = delete;

  // "iOS" for IPhonePlayer, "Android" for Android, empty for any other
  // platform (scripts receive nil for the empty result).
  static std::string GetPlatformName(engine::RuntimePlatform platform);

  // Combine(streaming-assets folder, "AssetBundles"), then Combine with
  // `assetPath` unless it is empty. The engine's streaming-assets path is
  // used as it is: no URL scheme is added.
  static std::string GetStreamingAssetsFilePath(std::string_view assetPath = {});
  // The same as GetStreamingAssetsFilePath.
  static std::string GetStreamingAssetsDataPath(std::string_view assetPath = {});
  // The streaming-assets folder itself (no "AssetBundles" level), Combined
  // with `assetPath` unless it is empty.
  static std::string GetAssetsFilePath(std::string_view assetPath = {});
  // Combine(persistent-data folder, "AssetBundles"), then Combine with
  // `assetPath` unless it is empty; a file-system path.
  static std::string GetPersistentDataPath(std::string_view assetPath = {});
  // "file://" + GetPersistentDataPath(assetPath).
  static std::string GetPersistentFilePath(std::string_view assetPath = {});
  // True if a regular file exists at GetPersistentDataPath(filePath).
  static bool CheckPersistentFileExsits(std::string_view filePath);
  // GetPersistentFilePath(filePath) while a persistent copy exists, else
  // GetStreamingAssetsFilePath(filePath).
  static std::string GetAssetBundleFileUrl(std::string_view filePath);

  // "Assets/AssetsPackage/" + `assetPath`.
  static std::string PackagePathToAssetsPath(std::string_view assetPath);
  // True if `assetPath` starts with "Assets/AssetsPackage/".
  static bool IsPackagePath(std::string_view assetPath);
  // `assetPath` without the prefix "Assets/AssetsPackage/". Without the
  // prefix, logs "Asset path is not a package path!" to the engine's error
  // log and returns `assetPath` unchanged.
  static std::string AssetsPathToPackagePath(std::string_view assetPath);

  // The bundle-name rule, in this order: empty input gives no value; input
  // starting with "Assets/" goes through AssetsPathToPackagePath; spaces are
  // removed; "." becomes "_"; "/" becomes "."; ".assetbundle" is appended;
  // ASCII letters are lower-cased (other bytes, UTF-8 included, are kept).
  // "Assets/AssetsPackage/UI/Main Panel.png" -> "ui.mainpanel_png.assetbundle".
  static std::optional<std::string> AssetBundlePathToAssetBundleName(std::string_view assetPath);
};
