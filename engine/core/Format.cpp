/*
 * Turns values into text and puts those texts into numbered placeholders. Each argument is already
 * a string when the pattern is scanned, and inserted text is not scanned again, so braces inside
 * an argument stay as they are.
 */
#include "engine/core/Format.h"

#include <array>

namespace engine {

std::string ToText(std::string_view s) { return std::string(s); }
// A null pointer becomes empty text, as std::string must not be built from one.
std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
std::string ToText(const std::string& s) { return s; }
std::string ToText(bool b) { return b ? "True" : "False"; }
std::string ToText(char c) { return std::string(1, c); }

namespace {
template <typename F>
std::string FloatText(F value) {
  std::array<char, 64> buf{};
  // Without a precision, to_chars gives the shortest text that reads back as the same value,
  // whatever the locale.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  if (ec != std::errc()) return "NaN";
  std::string out(buf.data(), end);
  if (out == "inf") return "Infinity";
  if (out == "-inf") return "-Infinity";
  if (out == "nan" || out == "-nan") return "NaN";
  return out;
}
}  // namespace

std::string ToText(float f) { return FloatText(f); }
std::string ToText(double d) { return FloatText(d); }
std::string ToText(long long v) { return std::to_string(v); }
std::string ToText(unsigned long long v) { return std::to_string(v); }

// With the argument "3", "{0} of {{1}}" becomes "3 of {1}".
std::string FormatArgs(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
        out.push_back('{');
        ++i;
        continue;
      }
      size_t close = pattern.find('}', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        std::string_view digits = pattern.substr(i + 1, close - i - 1);
        size_t index = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The whole text between the braces must be an index in range.
        if (ec == std::errc() && ptr == digits.data() + digits.size() && index < args.size()) {
          out += args[index];
          i = close;
          continue;
        }
      }
      // Otherwise only the brace is copied here, and the rest follows as ordinary text.
      out.push_back('{');
      continue;
    }
    if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out.push_back('}');
      ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace engine
