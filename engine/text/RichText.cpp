/*
 * Reads tagged text into styled runs in one pass. Characters gather in a pending string, and a
 * valid tag flushes them under the style in force before changing it. Bold and italic are counted
 * by depth, while size and colour are restored from stacks; ParseColor reads the colour values.
 */
#include "engine/text/RichText.h"

#include <charconv>

#include "engine/core/StringUtil.h"

namespace engine {

namespace {

int RichTextHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool RichText::ParseColor(std::string_view text, Color& color) {
  if (!text.empty() && text.front() == '#') {
    const std::string_view hex = text.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Alpha stays 1 when only six digits are given: "#80FF00" yields 128/255, 1, 0 and 1.
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int hi = RichTextHexDigit(hex[i]), lo = RichTextHexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    color = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
  }
  static const struct {
    const char* name;
    Color color;
  } kNamed[] = {{"white", Color::white()}, {"black", Color::black()},      {"red", Color::red()},
                {"green", Color::green()}, {"blue", Color::blue()},        {"yellow", Color(1, 0.92f, 0.016f, 1)},
                {"gray", Color::gray()},   {"grey", Color::gray()},        {"clear", Color::clear()}};
  for (const auto& named : kNamed)
    if (EqualsIgnoreCase(text, named.name)) {
      color = named.color;
      return true;
    }
  return false;
}

std::vector<TextRun> RichText::Parse(std::string_view text, const TextStyle& base) {
  std::vector<TextRun> runs;
  TextStyle style = base;
  std::vector<TextStyle> sizeStack, colorStack;
  int boldDepth = 0, italicDepth = 0;
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    // A depth above zero adds to the base style, so closing tags never turn off bold or italic
    // that the base itself has.
    TextStyle s = style;
    s.bold = base.bold || boldDepth > 0;
    s.italic = base.italic || italicDepth > 0;
    // A tag pair around nothing does not split the text: the piece after it has the style of the
    // last run and joins it.
    if (!runs.empty() && runs.back().style.size == s.size && runs.back().style.color == s.color &&
        runs.back().style.bold == s.bold && runs.back().style.italic == s.italic && runs.back().style.font == s.font)
      runs.back().text += pending;
    else
      runs.push_back({pending, s});
    pending.clear();
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      pending += text[i++];
      continue;
    }
    const size_t close = text.find('>', i + 1);
    if (close == std::string_view::npos) {
      pending += text.substr(i);
      break;
    }
    const std::string_view tag = text.substr(i + 1, close - i - 1);
    bool known = true;
    if (tag == "b") {
      flush();
      ++boldDepth;
    } else if (tag == "/b" && boldDepth > 0) {
      flush();
      --boldDepth;
    } else if (tag == "i") {
      flush();
      ++italicDepth;
    } else if (tag == "/i" && italicDepth > 0) {
      flush();
      --italicDepth;
    } else if (tag.starts_with("size=")) {
      const std::string_view value = tag.substr(5);
      int size = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
      // The whole value must be a positive number, so "12px" and "0" leave the tag as text.
      known = ec == std::errc() && end == value.data() + value.size() && size > 0;
      if (known) {
        flush();
        sizeStack.push_back(style);
        style.size = size;
      }
    } else if (tag == "/size" && !sizeStack.empty()) {
      flush();
      // Only the size is taken from the saved style, so a colour opened inside the size tag lasts
      // until its own closing tag.
      style.size = sizeStack.back().size;
      sizeStack.pop_back();
    } else if (tag.starts_with("color=")) {
      Color color;
      known = ParseColor(tag.substr(6), color);
      if (known) {
        flush();
        colorStack.push_back(style);
        style.color = color;
      }
    } else if (tag == "/color" && !colorStack.empty()) {
      flush();
      style.color = colorStack.back().color;
      colorStack.pop_back();
    } else {
      known = false;
    }
    if (known) {
      i = close + 1;
    } else {
      // Only the '<' is taken as text and scanning resumes right after it, so a valid tag that
      // starts before the same '>' is still recognised.
      pending += '<';
      ++i;
    }
  }
  flush();
  return runs;
}

}  // namespace engine
