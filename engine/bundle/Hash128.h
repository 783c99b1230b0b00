#pragma once
// Hash128: a 128-bit content hash, a value type. Its text form is 32
// lower-case hex digits, byte 0 first; all zero means "no hash".
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct Hash128 {
  std::array<uint8_t, 16> bytes{};

  constexpr Hash128() = default;
  explicit constexpr Hash128(const std::array<uint8_t, 16>& b) : bytes(b) {}

  // The content hash of `data` (the packer stamps each bundle with it).
  static Hash128 Compute(std::span<const uint8_t> data);
  // 32 hex digits, either case; nothing for any other text.
  static std::optional<Hash128> TryParse(std::string_view text);
  // As TryParse, with the all-zero hash for text that is not a hash.
  static Hash128 Parse(std::string_view text) { return TryParse(text).value_or(Hash128{}); }

  bool isValid() const;
  std::string ToString() const;

  friend constexpr bool operator==(const Hash128&, const Hash128&) = default;
  friend constexpr auto operator<=>(const Hash128&, const Hash128&) = default;
};

// Hash128::Compute over data that arrives in pieces: Add each piece in order,
// then Finish once; the result equals Compute of the concatenation.
class Hash128Builder {
 public:
  Hash128Builder();
  ~Hash128Builder();
  Hash128Builder(const Hash128Builder&) = delete;
  Hash128Builder& operator=(const Hash128Builder&) = delete;

  void Add(std::span<const uint8_t> piece);
  Hash128 Finish();

 private:
  void* context_;  // the crypto library's digest context
};

}  // namespace engine
