/*
 * Gives the MD5 counterparts of HashUtil's SHA-1 calls by passing the algorithm name, and for
 * files the name to log, to its shared building blocks.
 */
#include "src/platform/Md5.h"

#include "src/platform/HashUtil.h"

std::string Md5::Get(std::string_view s) {
  return HashUtil::DigestOf(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()), "MD5");
}

std::string Md5::Get(const std::vector<uint8_t>& data) { return HashUtil::DigestOf(data, "MD5"); }

std::string Md5::GetByFilePath(const std::string& path) { return HashUtil::DigestOfFile(path, "MD5", "Md5.GetByFilePath"); }
