/*
 * Converts colours between bytes and floats and parses HTML-style colour text. Parsed text is
 * first brought to four bytes and then goes through ToFloats, so hex and named colours share one
 * scaling.
 */
#include "src/ui/UIColors.h"

#include <algorithm>
#include <cmath>

#include "engine/core/StringUtil.h"

namespace {

uint8_t UIColorByte(float v) {
  // NaN would pass through clamp unchanged, and converting it to an integer is undefined.
  // Infinities become 0 as well, so positive infinity gives 0 and not 255.
  if (!std::isfinite(v)) v = 0;
  // nearbyint rounds ties to even in the default rounding mode.
  return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Returns 0 to 15, or -1 for a character that is no hex digit.
int UIColorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

engine::Color UIColors::ToFloats(engine::Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

engine::Color32 UIColors::ToBytes(engine::Color c) {
  return {UIColorByte(c.r), UIColorByte(c.g), UIColorByte(c.b), UIColorByte(c.a)};
}

bool UIColors::TryParseHtmlString(std::string_view text, engine::Color& out) {
  if (text.empty()) return false;
  if (text.front() == '#') {
    const std::string_view hex = text.substr(1);
    const size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    // Eight entries are enough, as the length test above admits no more digits.
    int v[8];
    for (size_t i = 0; i < n; ++i)
      if ((v[i] = UIColorHex(hex[i])) < 0) return false;
    // Alpha starts at 255 and keeps it when three or six digits are given.
    uint8_t ch[4] = {0, 0, 0, 255};
    if (n <= 4) {
      // Doubles the digit: "a" is 10, and 10 * 17 = 170, the same as "aa".
      for (size_t i = 0; i < n; ++i) ch[i] = static_cast<uint8_t>(v[i] * 17);
    } else {
      // Joins two digits: "80" gives 8 * 16 + 0 = 128.
      for (size_t i = 0; i < n / 2; ++i) ch[i] = static_cast<uint8_t>(v[2 * i] * 16 + v[2 * i + 1]);
    }
    out = ToFloats({ch[0], ch[1], ch[2], ch[3]});
    return true;
  }
  static const struct {
    const char* name;
    engine::Color32 color;
  } kNamed[] = {{"red", {255, 0, 0}},        {"cyan", {0, 255, 255}},      {"blue", {0, 0, 255}},
                {"darkblue", {0, 0, 160}},   {"lightblue", {173, 216, 230}}, {"purple", {128, 0, 128}},
                {"yellow", {255, 255, 0}},   {"lime", {0, 255, 0}},        {"fuchsia", {255, 0, 255}},
                {"white", {255, 255, 255}},  {"silver", {192, 192, 192}},  {"grey", {128, 128, 128}},
                {"gray", {128, 128, 128}},   {"black", {0, 0, 0}},         {"orange", {255, 165, 0}},
                {"brown", {165, 42, 42}},    {"maroon", {128, 0, 0}},      {"green", {0, 128, 0}},
                {"olive", {128, 128, 0}},    {"navy", {0, 0, 128}},        {"teal", {0, 128, 128}},
                {"aqua", {0, 255, 255}},     {"magenta", {255, 0, 255}}};
  for (const auto& named : kNamed)
    if (engine::EqualsIgnoreCase(text, named.name)) {
      out = ToFloats(named.color);
      return true;
    }
  return false;
}
