#pragma once
// BuildUtils: the names of the version and package files, and the comparison
// of dotted version strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class BuildUtils {
 public:
  BuildUtils() = delete;

  // Relative to the streaming-assets or the persistent-data folder.
  // The package name; also the manifest bundle's name and the channel kind.
  static constexpr const char* PackageNameFileName = "package_name.bytes";
  // A dotted resource version: the built-in one, or the one installed last.
  static constexpr const char* ResVersionFileName = "res_version.bytes";
  static constexpr const char* AppVersionFileName = "app_version.bytes";
  static constexpr const char* NoticeVersionFileName = "notice_version.bytes";
  // Build output: "bundle name,size" per line.
  static constexpr const char* AssetBundlesSizeFileName = "assetbundls_size.bytes";
  static constexpr const char* UpdateNoticeFileName = "update_notice.bytes";
  // The resource map, in a bundle folder and in each server version folder
  // ("v" + version + "/res_map.txt"); the packer writes it, the client reads it.
  static constexpr const char* ResMapFileName = "res_map.txt";
  // The content server's current version, at the top of its folder.
  static constexpr const char* ServerVersionFileName = "version.txt";

  // True when `targetVersion` is newer than `sourceVersion` in its first three
  // components (major, minor, patch; further ones are ignored). Fewer than
  // three components gives false; a component that is not a 32-bit integer
  // logs one error and gives false.
  static bool CheckIsNewVersion(std::string_view sourceVersion, std::string_view targetVersion);

  // Parses a signed 32-bit decimal integer: surrounding blanks, an optional
  // '+' or '-', then digits only. On failure returns nothing and, when
  // `error` is given, stores a message such as "invalid integer 'x'".
  static std::optional<std::int32_t> ParseInt32(std::string_view text, std::string* error = nullptr);
};
