#pragma once
// UTF-8 decoding (for text layout) and encoding. Text comes from scripts, bundles and
// servers, so malformed bytes are expected: each malformed sequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a
// value above U+10FFFF) becomes one U+FFFD and decoding goes on with the next
// byte, so nothing after it is lost.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point starting at byte `i` (which must be < text.size()); moves `i` past it.
char32_t NextCodepoint(std::string_view text, size_t& i);
std::u32string DecodeUtf8(std::string_view text);
// Appends `c` as UTF-8; a surrogate or a value above U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine
