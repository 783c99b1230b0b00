/*
 * Splits text and handles case byte by byte, with case rules taken from the C locale.
 */
#include "engine/core/StringUtil.h"

#include <cctype>

namespace engine {

// The parts are views into `text`, so its storage must outlive them.
std::vector<std::string_view> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  // An empty separator would match without advancing `start`, and the loop would never end.
  if (separator.empty()) {
    parts.push_back(text);
    return parts;
  }
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
}

// The unsigned char casts matter: tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string ToLowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace engine
