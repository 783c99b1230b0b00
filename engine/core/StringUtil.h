#pragma once
// Small text helpers shared by the parsers of line- and comma-separated files.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Splits at every occurrence of `separator`; empty parts are kept, so "a,,b"
// gives three parts and "" gives one empty part.
std::vector<std::string_view> SplitString(std::string_view text, std::string_view separator);

// Equal when ASCII letters are compared without case (digests, flags).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// ASCII letters lowered (header names, URL schemes and hosts).
std::string ToLowerAscii(std::string s);

}  // namespace engine
