/*
 * Shortens server text for display. Both functions cut at the same place, but Excerpt quotes,
 * escapes and notes the full length, while Shown puts "?" for control characters.
 */
#include "src/assets/ServerText.h"

#include "src/assets/SafePath.h"

namespace {

// The length of the excerpt: at most kExcerptBytes, never ending inside a
// UTF-8 sequence.
size_t CutLength(std::string_view text) {
  if (text.size() <= ServerText::kExcerptBytes) return text.size();
  // text[cut] is the first byte left out. While it is a continuation byte the cut moves back, so a
  // character that straddles the limit is dropped whole.
  size_t cut = ServerText::kExcerptBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::string LengthNote(std::string_view text, size_t cut) {
  return cut < text.size() ? "... (" + std::to_string(text.size()) + " bytes)" : std::string();
}

}  // namespace

std::string ServerText::Excerpt(std::string_view text) {
  const size_t cut = CutLength(text);
  // Cutting comes before escaping, so no escape is split, though the result can be longer than the
  // limit.
  return SafePath::Printable(text.substr(0, cut)) + LengthNote(text, cut);
}

std::string ServerText::Shown(std::string_view text) {
  const size_t cut = CutLength(text);
  std::string out(text.substr(0, cut));
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out + (cut < text.size() ? "..." : "");
}
