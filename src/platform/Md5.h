#pragma once
// MD5 digests as 32 lower-case hexadecimal digits, for the resource maps and
// the scripts' helper API. An unreadable file gives the empty text and one
// error line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Md5 {
 public:
  // Digest of the UTF-8 bytes of the text.
  static std::string Get(std::string_view s);
  static std::string Get(const std::vector<uint8_t>& data);
  static std::string GetByFilePath(const std::string& path);
};
