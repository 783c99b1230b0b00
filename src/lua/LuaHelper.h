#pragma once
// LuaHelper: static helpers offered to the scripts. Strings are measured and
// cut in UTF-16 code units, as the scripts' string positions count them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LuaHelper {
 public:
  LuaHelper() = delete;

  // The shell ships for the phone build only.
  static bool IsOnMobile() { return true; }
  static std::string getPlatform() { return "android"; }
  // The content server address becomes `url` + "Android/".
  static void setResUrl(const std::string& url);

  static int GetStringLength(const std::string& srcString);
  // The part from `startIdx` of at most `count` code units; an index or count
  // outside the string gives what lies inside it (possibly nothing).
  static std::string SubString(const std::string& srcString, int startIdx, int count);
  static std::string MD5(const std::string& source);

  static std::string ZipText(const std::string& text);
  static std::string ZipBytes(const std::vector<uint8_t>& inputBytes);
  // Empty for empty or invalid input.
  static std::string UnZipToText(const std::string& zippedText);
  // Nothing for invalid input.
  static std::optional<std::vector<uint8_t>> UnZipToBytes(const std::string& zippedText);
};
