/*
 * Decides whether a file name may be joined to a resource folder, and makes names printable for
 * log lines. The check looks only at the text, segment by segment, and stops at the first broken
 * rule.
 */
#include "src/assets/SafePath.h"

#include <cstdio>

namespace {

// Takes unsigned char so that UTF-8 bytes from 0x80 up don't turn negative and pass for control
// characters.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

bool SafePath::IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  while (true) {
    size_t end = name.find('/', start);
    std::string_view segment = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (unsigned char c : segment)
      if (IsControl(c) || c == '\\') return false;
    // A trailing "/" doesn't end here: "a/" sets start to 2, and the next round refuses the empty
    // segment.
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string SafePath::Printable(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (unsigned char c : name) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(c)) {
          // Holds a backslash, "x", two hex digits and the closing NUL.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}
