#pragma once
// "{0}"-style composite formatting, as the system's texts are written.
//
// Rules: "{N}" is replaced by argument N; "{{" and "}}" are literal braces.
// A placeholder whose index has no argument, or that is malformed, is kept
// verbatim, so a text never fails to format. Arguments are rendered as:
// strings as they are, integers in decimal, floating values in their shortest
// round-trip form ("1.5", "0.1", "3"), booleans as "True"/"False".
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Text form of one value, as placeholders render it.
std::string ToText(std::string_view s);
std::string ToText(const char* s);
std::string ToText(const std::string& s);
std::string ToText(bool b);
std::string ToText(char c);
std::string ToText(float f);
std::string ToText(double d);
std::string ToText(long long v);
std::string ToText(unsigned long long v);
inline std::string ToText(int v) { return ToText(static_cast<long long>(v)); }
inline std::string ToText(long v) { return ToText(static_cast<long long>(v)); }
inline std::string ToText(unsigned v) { return ToText(static_cast<unsigned long long>(v)); }
inline std::string ToText(unsigned long v) { return ToText(static_cast<unsigned long long>(v)); }
inline std::string ToText(short v) { return ToText(static_cast<long long>(v)); }
inline std::string ToText(unsigned short v) { return ToText(static_cast<unsigned long long>(v)); }

// Formats `pattern` with already-rendered argument texts.
std::string FormatArgs(std::string_view pattern, const std::vector<std::string>& args);

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  return FormatArgs(pattern, std::vector<std::string>{ToText(args)...});
}

}  // namespace engine
