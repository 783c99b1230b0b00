/*
 * Splits marked-up text into runs that each have one style. Parse gathers plain text in a pending
 * buffer and asks ReadTagAt about each '<'. An accepted tag first flushes the buffer in the style
 * so far, then changes the counters or stacks that decide the style of what follows. Anything that
 * is no known tag, or closes something not open, stays in the text. Each kind of tag is tracked
 * separately, so tags of different kinds may overlap.
 */
#include "engine/ui/RichTextTags.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/StringUtil.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/text/RichText.h"

namespace engine {

namespace {

enum class TagKind { None, Bold, Italic, Size, Color, Material, Quad };

// Only kind tells whether a tag was read; length can be set even when kind is None.
struct ReadTag {
  TagKind kind = TagKind::None;
  bool closing = false;
  size_t length = 0;  // bytes of the whole tag
  float number = 0;   // size / quad size (NaN: none)
  Color color;
};

// Strips one pair of matching quotes; a single quote character alone or a mismatched pair is left
// as it is.
std::string_view TagUnquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

std::optional<float> TagNumber(std::string_view v) {
  v = TagUnquote(v);
  if (v.empty() || v.size() > 32) return std::nullopt;
  // strtof needs a terminated string, which a view doesn't promise, so the text is copied; the
  // length check above keeps that copy short.
  std::string s(v);
  char* end = nullptr;
  const float f = std::strtof(s.c_str(), &end);
  // The whole text must be consumed, so "12px" is refused, as are infinities and values that
  // overflow to one.
  if (end != s.c_str() + s.size() || !std::isfinite(f)) return std::nullopt;
  return f;
}

// The tag starting at text[i] == '<'; kind None if it is no tag we read.
ReadTag ReadTagAt(std::string_view text, size_t i) {
  ReadTag tag;
  // Stop at the next '<' too: a tag holds none, and a long run of '<' must not scan to its end once per '<'.
  const size_t close = text.find_first_of("<>", i + 1);
  if (close == std::string_view::npos || text[close] == '<') return tag;
  std::string_view body = text.substr(i + 1, close - i - 1);
  // Counts both brackets: for "<b>" at 0, close is 2, the body has 1 byte and the length is 3.
  tag.length = close - i + 1;
  if (!body.empty() && body.front() == '/') {
    tag.closing = true;
    body.remove_prefix(1);
    if (body == "b") tag.kind = TagKind::Bold;
    else if (body == "i") tag.kind = TagKind::Italic;
    else if (body == "size") tag.kind = TagKind::Size;
    else if (body == "color") tag.kind = TagKind::Color;
    else if (body == "material") tag.kind = TagKind::Material;
    return tag;
  }
  if (body == "b") {
    tag.kind = TagKind::Bold;
  } else if (body == "i") {
    tag.kind = TagKind::Italic;
  } else if (body.starts_with("size=")) {
    auto n = TagNumber(body.substr(5));
    // Zero or negative sizes leave kind at None, so such a tag shows up as plain text.
    if (n && *n > 0) tag.kind = TagKind::Size, tag.number = *n;
  } else if (body.starts_with("color=")) {
    if (RichText::ParseColor(TagUnquote(body.substr(6)), tag.color)) tag.kind = TagKind::Color;
  } else if (body.starts_with("material=")) {
    // The number is checked but not kept, as materials don't affect the style.
    if (TagNumber(body.substr(9))) tag.kind = TagKind::Material;
  } else if (body.starts_with("quad") && (body.size() == 4 || body[4] == ' ' || body[4] == '/')) {
    // The test on the fifth character keeps a word such as "quadrant" from counting as a quad.
    std::string_view attrs = body.substr(4);
    // Dropped first so that "size=20/" at the end still reads as 20.
    if (!attrs.empty() && attrs.back() == '/') attrs.remove_suffix(1);
    tag.number = std::nanf("");
    // name=value pairs separated by spaces; only size is used, and a size
    // that is no number leaves the base size (the tag is still a quad, so
    // placeholders and their quads stay one to one).
    size_t p = 0;
    while (p < attrs.size()) {
      while (p < attrs.size() && attrs[p] == ' ') ++p;
      if (p >= attrs.size()) break;
      size_t end = attrs.find(' ', p);
      if (end == std::string_view::npos) end = attrs.size();
      const std::string_view pair = attrs.substr(p, end - p);
      p = end;
      if (!pair.starts_with("size=")) continue;
      if (const auto value = TagNumber(pair.substr(5)); value && *value >= 0) tag.number = *value;
    }
    tag.kind = TagKind::Quad;
  }
  return tag;
}

}  // namespace

void RichTextTags::Parse(std::string_view text, const TextStyle& base, float scale, std::vector<TextRun>& runs) {
  runs.clear();
  // The negated comparison also catches NaN.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  // Size and colour need stacks because closing a tag brings back the enclosing value; for bold
  // and italic a depth is enough.
  std::vector<int> sizeStack;
  std::vector<Color> colorStack;
  int boldDepth = 0, italicDepth = 0, materialDepth = 0;
  std::string pending;
  auto current = [&] {
    TextStyle s = base;
    // Bold in the base style can't be switched off by a closing tag.
    s.bold = base.bold || boldDepth > 0;
    s.italic = base.italic || italicDepth > 0;
    if (!sizeStack.empty()) s.size = sizeStack.back();
    if (!colorStack.empty()) s.color = colorStack.back();
    return s;
  };
  auto flush = [&] {
    if (pending.empty()) return;
    TextStyle s = current();
    TextRun* last = runs.empty() ? nullptr : &runs.back();
    // Text joins the previous run if the style is the same, so "a<material=1>b" yields one run
    // "ab". A run with a boxSize is a quad and takes no text.
    if (last && last->boxSize == 0 && last->style.size == s.size && last->style.color == s.color &&
        last->style.bold == s.bold && last->style.italic == s.italic && last->style.font == s.font)
      last->text += pending;
    else
      runs.push_back({pending, s});
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      const size_t next = text.find('<', i);
      const size_t end = next == std::string_view::npos ? text.size() : next;
      pending.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const ReadTag tag = ReadTagAt(text, i);
    bool taken = tag.kind != TagKind::None;
    if (taken && tag.closing) {
      switch (tag.kind) {
        case TagKind::Bold: taken = boldDepth > 0; break;
        case TagKind::Italic: taken = italicDepth > 0; break;
        case TagKind::Size: taken = !sizeStack.empty(); break;
        case TagKind::Color: taken = !colorStack.empty(); break;
        case TagKind::Material: taken = materialDepth > 0; break;
        default: taken = false;
      }
    }
    if (!taken) {
      // Only the '<' is taken as text and scanning resumes right after it, so "<<b>" gives a
      // literal '<' followed by a bold tag.
      pending.push_back('<');
      ++i;
      continue;
    }
    // The pending text belongs to the style before this tag, so it must go out before the state
    // changes.
    flush();
    switch (tag.kind) {
      case TagKind::Bold: boldDepth += tag.closing ? -1 : 1; break;
      case TagKind::Italic: italicDepth += tag.closing ? -1 : 1; break;
      case TagKind::Material: materialDepth += tag.closing ? -1 : 1; break;
      case TagKind::Size:
        if (tag.closing)
          sizeStack.pop_back();
        else
          sizeStack.push_back(static_cast<int>(std::lround(std::fmin(tag.number * scale, kMaxSize))));
        break;
      case TagKind::Color:
        if (tag.closing)
          colorStack.pop_back();
        else
          colorStack.push_back(tag.color);
        break;
      case TagKind::Quad: {
        TextRun box{std::string(), current()};
        // Sizes on the stack are already scaled and the base size is used as it stands, so only a
        // size given in the quad itself is multiplied by scale.
        const float side = std::isnan(tag.number) ? static_cast<float>(box.style.size) : tag.number * scale;
        box.boxSize = std::fmin(side, kMaxSize);
        // A zero-size quad still takes its four vertices.
        if (!(box.boxSize > 0)) box.boxSize = 1e-3f;
        runs.push_back(std::move(box));
        break;
      }
      case TagKind::None: break;
    }
    i += tag.length;
  }
  // Writes out the text after the last tag; tags still open at the end need no closing.
  flush();
}

// Joins the text of the runs. Quads add nothing, and unknown tags survive: "a<b>c</b><x>" becomes
// "ac<x>".
std::string RichTextTags::StripTags(std::string_view text) {
  std::string out;
  for (const TextRun& run : Parse(text, TextStyle{}, 1)) out += run.text;
  return out;
}

}  // namespace engine

// Script and tool description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RichTextTags>("engine", "RichTextTags")
      .Static()
      .StaticMethod("StripTags", [](const std::string& text) { return RichTextTags::StripTags(text); }, {"text"});
}
