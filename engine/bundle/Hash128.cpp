/*
 * Computes MD5 content hashes, in one call or piece by piece through a digest context the builder
 * owns, and converts them to and from hex text. Byte 0 is the first digit pair in both directions,
 * so parsing the printed form gives back the same hash.
 */
#include "engine/bundle/Hash128.h"

#include <openssl/evp.h>

#include <algorithm>

namespace engine {

namespace {
// Returns -1 for a non-digit, which lets the parser tell it from the digit 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Hash128 Hash128::Compute(std::span<const uint8_t> data) {
  // MD5 is used as a change detector for content, not for security; its
  // 128 bits are exactly the hash's width.
  Hash128 h;
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), h.bytes.data(), &length, EVP_md5(), nullptr);
  return h;
}

Hash128Builder::Hash128Builder() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_md5(), nullptr);
}

Hash128Builder::~Hash128Builder() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Hash128Builder::Add(std::span<const uint8_t> piece) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), piece.data(), piece.size());
}

// Finalising ends the digest, so the builder takes no further pieces and cannot be finished again.
Hash128 Hash128Builder::Finish() {
  Hash128 h;
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), h.bytes.data(), &length);
  return h;
}

std::optional<Hash128> Hash128::TryParse(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  Hash128 h;
  for (size_t i = 0; i < 16; ++i) {
    const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit is the high half: "a7" gives 10 << 4 | 7 = 167.
    h.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return h;
}

// All zero doubles as "no hash", so a parsed text of 32 zeros is not valid either.
bool Hash128::isValid() const {
  return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (size_t i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace engine
