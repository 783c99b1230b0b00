#pragma once
// SHA-1 digests as 40 lower-case hexadecimal digits. A digest that can't be
// computed (an unreadable file, a failed stream) is the empty text, with one
// error line for the file form.
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class HashUtil {
 public:
  static std::string GetHashByFilePath(const std::string& path);
  // Digest of the rest of the stream; a file stream is closed afterwards.
  static std::string Get(std::istream& fs);
  // Digest of the UTF-8 bytes of the text.
  static std::string Get(std::string_view s);
  static std::string Get(const std::vector<uint8_t>& data);
  // Two lower-case hexadecimal digits per byte, no separators.
  static std::string ToHexString(std::span<const uint8_t> bytes);

  // The building blocks, for any digest the crypto library knows by name
  // ("SHA1", "MD5"). DigestOfFile logs "<op> failed! path = ... with err = ..."
  // when the file can't be read.
  static std::string DigestOf(std::span<const uint8_t> data, const char* algorithm);
  static std::string DigestOfFile(const std::string& path, const char* algorithm, std::string_view op);
};
