/*
 * Converts between UTF-8 bytes and code points, one sequence at a time. Decoding takes the length
 * and the smallest value allowed for it from the lead byte, gathers the continuation bytes, and
 * judges the result once at the end. DecodeUtf8 repeats NextCodepoint, which moves the index by at
 * least one byte, so the loop ends on malformed input too.
 */
#include "engine/text/Utf8.h"

#include <cstdint>

namespace engine {

char32_t NextCodepoint(std::string_view text, size_t& i) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  const uint8_t lead = p[i];
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacementCharacter;
  }
  // The continuation bytes that are there belong to this sequence, even
  // when it turns out broken: they make one replacement together.
  size_t used = 1;
  // The test against n keeps a truncated sequence from reading past the text. Bytes E2 82 AC build
  // up as 0x2, 0x82, 0x20AC.
  while (used <= static_cast<size_t>(extra) && i + used < n && (p[i + used] & 0xC0) == 0x80) {
    cp = (cp << 6) | (p[i + used] & 0x3F);
    ++used;
  }
  i += used;
  // An overlong form fails on `min`: C0 80 decodes to 0, below 0x80.
  if (used != static_cast<size_t>(extra) + 1 || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kReplacementCharacter;
  return cp;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  // Each code point uses up at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) out.push_back(NextCodepoint(text, i));
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace engine
