/*
 * Turns relative resource names into streaming or persistent paths, and asset paths into bundle
 * names. The public path builders pass the name through AcceptName first and only then join it
 * with the local helpers, which do no checking themselves. A refused name therefore ends as an
 * empty string, or false, before any folder is joined or the disk is asked. The bundle-name
 * functions are pure text rules and never touch the disk. Nothing is cached between calls, so each
 * answer reflects the folders and files as they are at that moment.
 */
#include "src/assets/AssetBundleUtility.h"

#include <filesystem>
#include <system_error>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleConfig.h"
#include "src/assets/SafePath.h"
#include "src/core/Logger.h"

namespace {

constexpr std::string_view kAssetsPrefix = "Assets/";

// The closing "/" is part of the prefix, so a sibling folder such as "Assets/AssetsPackageOld/"
// doesn't count as a package path.
std::string PackageRootPrefix() {
  return std::string(kAssetsPrefix) + std::string(AssetBundleConfig::AssetsFolderName) + "/";
}

std::string Combine(std::string_view first, std::string_view second) {
  if (second.empty()) return std::string(first);
  // A second part that starts with "/" replaces the first one entirely, as with an absolute path.
  // Names must therefore pass AcceptName before they are joined to a folder here.
  if (first.empty() || second.front() == '/') return std::string(second);
  std::string out(first);
  // `out` can't be empty here, since an empty first part has already returned, so back() is valid.
  if (out.back() != '/') out += '/';
  out += second;
  return out;
}

// Empty names stand for the folder itself; anything else must stay inside it.
bool AcceptName(std::string_view name) {
  if (name.empty() || SafePath::IsSafeRelativePath(name)) return true;
  Logger::LogError("Unsafe resource file name refused: {0}", SafePath::Printable(name));
  return false;
}

// The inner Combine gives the bundle folder, the outer one adds the name. With an empty name the
// result is the folder without a trailing "/".
std::string StreamingPath(std::string_view name) {
  return Combine(Combine(engine::Application::streamingAssetsPath(), AssetBundleConfig::AssetBundlesFolderName),
                 name);
}

std::string PersistentPath(std::string_view name) {
  return Combine(Combine(engine::Application::persistentDataPath(), AssetBundleConfig::AssetBundlesFolderName),
                 name);
}

bool PersistentFileExists(std::string_view name) {
  // With an error code the check reports a failed lookup as false instead of throwing, so a
  // missing folder just means there is no persistent copy. A directory isn't a regular file, so an
  // empty name gives false too.
  std::error_code ec;
  return std::filesystem::is_regular_file(PersistentPath(name), ec);
}

}  // namespace

std::string AssetBundleUtility::GetPlatformName(engine::RuntimePlatform platform) {
  switch (platform) {
    case engine::RuntimePlatform::IPhonePlayer: return "iOS";
    case engine::RuntimePlatform::Android: return "Android";
    default: return {};
  }
}

std::string AssetBundleUtility::GetStreamingAssetsFilePath(std::string_view assetPath) {
  return AcceptName(assetPath) ? StreamingPath(assetPath) : std::string();
}

std::string AssetBundleUtility::GetStreamingAssetsDataPath(std::string_view assetPath) {
  return GetStreamingAssetsFilePath(assetPath);
}

std::string AssetBundleUtility::GetAssetsFilePath(std::string_view assetPath) {
  return AcceptName(assetPath) ? Combine(engine::Application::streamingAssetsPath(), assetPath) : std::string();
}

std::string AssetBundleUtility::GetPersistentDataPath(std::string_view assetPath) {
  return AcceptName(assetPath) ? PersistentPath(assetPath) : std::string();
}

std::string AssetBundleUtility::GetPersistentFilePath(std::string_view assetPath) {
  return AcceptName(assetPath) ? "file://" + PersistentPath(assetPath) : std::string();
}

bool AssetBundleUtility::CheckPersistentFileExsits(std::string_view filePath) {
  return AcceptName(filePath) && PersistentFileExists(filePath);
}

std::string AssetBundleUtility::GetAssetBundleFileUrl(std::string_view filePath) {
  // Checked once here and then passed to the unchecked helpers, so a refused name logs one error
  // line, not one per helper.
  if (!AcceptName(filePath)) return {};
  return PersistentFileExists(filePath) ? "file://" + PersistentPath(filePath) : StreamingPath(filePath);
}

std::string AssetBundleUtility::PackagePathToAssetsPath(std::string_view assetPath) {
  return PackageRootPrefix() + std::string(assetPath);
}

bool AssetBundleUtility::IsPackagePath(std::string_view assetPath) {
  return assetPath.starts_with(PackageRootPrefix());
}

std::string AssetBundleUtility::AssetsPathToPackagePath(std::string_view assetPath) {
  const std::string prefix = PackageRootPrefix();
  if (assetPath.starts_with(prefix)) return std::string(assetPath.substr(prefix.size()));
  engine::Debug::LogError("Asset path is not a package path!");
  return std::string(assetPath);
}

std::optional<std::string> AssetBundleUtility::AssetBundlePathToAssetBundleName(std::string_view assetPath) {
  if (assetPath.empty()) return std::nullopt;
  // A path under "Assets/" but outside the package folder logs an error and keeps its full text:
  // "Assets/Other/a.png" ends as "assets.other.a_png.assetbundle".
  const std::string path =
      assetPath.starts_with(kAssetsPrefix) ? AssetsPathToPackagePath(assetPath) : std::string(assetPath);
  std::string name;
  name.reserve(path.size() + AssetBundleConfig::AssetBundleSuffix.size());
  // One pass with an either-or choice, so a "." made from "/" isn't turned into "_" afterwards:
  // "UI/Main Panel.png" becomes "UI.MainPanel_png".
  for (char c : path) {
    if (c == ' ') continue;
    if (c == '.') c = '_';
    else if (c == '/') c = '.';
    name += c;
  }
  // Appended after the loop, or the suffix's own "." would become "_".
  name += AssetBundleConfig::AssetBundleSuffix;
  // The plain range test doesn't depend on the locale and leaves the bytes of UTF-8 sequences
  // untouched.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetBundleUtility>("", "AssetBundleUtility")
      .Static()
      // Scripts test the name with `if`, so "no name" is nil, not "".
      .StaticMethod("GetPlatformName",
                    [](RuntimePlatform platform) -> Value {
                      std::string name = AssetBundleUtility::GetPlatformName(platform);
                      return name.empty() ? Value() : Value(std::move(name));
                    },
                    {"platform"})
      .Method("GetStreamingAssetsFilePath", &AssetBundleUtility::GetStreamingAssetsFilePath, {Arg("assetPath", "")})
      .Method("GetStreamingAssetsDataPath", &AssetBundleUtility::GetStreamingAssetsDataPath, {Arg("assetPath", "")})
      .Method("GetAssetsFilePath", &AssetBundleUtility::GetAssetsFilePath, {Arg("assetPath", "")})
      .Method("GetPersistentDataPath", &AssetBundleUtility::GetPersistentDataPath, {Arg("assetPath", "")})
      .Method("GetPersistentFilePath", &AssetBundleUtility::GetPersistentFilePath, {Arg("assetPath", "")})
      .Method("CheckPersistentFileExsits", &AssetBundleUtility::CheckPersistentFileExsits, {"filePath"})
      .Method("GetAssetBundleFileUrl", &AssetBundleUtility::GetAssetBundleFileUrl, {"filePath"})
      .Method("PackagePathToAssetsPath", &AssetBundleUtility::PackagePathToAssetsPath, {"assetPath"})
      .Method("IsPackagePath", &AssetBundleUtility::IsPackagePath, {"assetPath"})
      .Method("AssetsPathToPackagePath", &AssetBundleUtility::AssetsPathToPackagePath, {"assetPath"})
      .StaticMethod("AssetBundlePathToAssetBundleName",
                    [](const Value& assetPath) -> Value {
                      // Nil is tested before the value is read as a string; nil and an empty
                      // string both give nil back.
                      if (assetPath.IsNil()) return Value();
                      auto name = AssetBundleUtility::AssetBundlePathToAssetBundleName(assetPath.AsString());
                      return name ? Value(std::move(*name)) : Value();
                    },
                    {"assetPath"});
}
