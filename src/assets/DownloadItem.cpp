/*
 * Turns resource map text into DownloadItems and describes the item to scripts. Both public
 * parsers run one loop, and a flag switches on the stricter checks for the server's map. Lines and
 * fields are views into a local cleaned copy, so they are copied into strings before an item
 * enters the map. The map is filled as the loop goes, so a caller that gets false must not take
 * its contents for a whole map.
 */
#include "src/assets/DownloadItem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "src/assets/ResMap.h"
#include "src/assets/SafePath.h"
#include "src/assets/ServerText.h"
#include "engine/core/StringUtil.h"
#include "src/core/Logger.h"

namespace {

// A decimal integer within [min, max]: optional surrounding spaces or tabs,
// an optional sign, at least one digit, nothing else.
std::optional<int64_t> ParseDecimal(std::string_view field, int64_t min, int64_t max) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!field.empty() && blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && blank(field.back())) field.remove_suffix(1);
  // from_chars reads a minus but no plus, so a plus is taken off by hand.
  const bool plus = !field.empty() && field.front() == '+';
  if (plus) field.remove_prefix(1);
  // The digit test after a plus refuses "+-5", which from_chars would otherwise read as -5.
  if (field.empty() || (plus && (field.front() < '0' || field.front() > '9'))) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The end test refuses trailing text: for "12a" parsing stops at the "a". A number too big for
  // 64 bits comes back as an error in ec, not as a wrapped value.
  if (ec != std::errc() || end != field.data() + field.size() || value < min || value > max) return std::nullopt;
  return value;
}

void FormatError(size_t line, const std::string& reason) {
  Logger::LogError("Resource map format error at line {0}: {1}", line, reason);
}


bool Parse(std::string_view text, ResMap& map, bool server) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '\r') clean += c;
  map.Clear();

  const std::vector<std::string_view> lines = engine::SplitString(clean, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    // Counted from the index, so empty and skipped lines count too and the number matches the line
    // in the text.
    const size_t lineNumber = i + 1;
    if (lines[i].empty()) continue;
    const std::vector<std::string_view> parts = engine::SplitString(lines[i], ",");
    if (parts.size() < 3) continue;

    auto size = ParseDecimal(parts[2], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!size) {
      FormatError(lineNumber, "size " + ServerText::Excerpt(parts[2]) + " is not a decimal 32-bit integer");
      return false;
    }
    // Starts as a present 0, so a line without a fourth field passes the test below; only a field
    // that fails to parse empties it.
    std::optional<int64_t> flag = 0;
    if (parts.size() >= 4) flag = ParseDecimal(parts[3], 0, 255);
    if (!flag) {
      FormatError(lineNumber, "flag " + ServerText::Excerpt(parts[3]) + " is not a number from 0 to 255");
      return false;
    }
    // A file the server map lists is checked against its md5 and its size
    // when it arrives; an entry that can't be checked must not be installed.
    if (server && !DownloadItem::IsMd5Text(parts[1])) {
      FormatError(lineNumber, "md5 " + ServerText::Excerpt(parts[1]) + " is not 32 hexadecimal digits");
      return false;
    }
    if (server && *size < 0) {
      FormatError(lineNumber, "size " + ServerText::Excerpt(parts[2]) + " is negative");
      return false;
    }
    // Comes after the number and digest checks, so an unsafe name on a line with a bad size still
    // ends the parse instead of being skipped.
    if (!SafePath::IsSafeRelativePath(parts[0])) {
      Logger::LogError("unsafe file name in resource map: line {0}: {1}", lineNumber,
                       ServerText::Excerpt(parts[0]));
      continue;
    }
    DownloadItem item{std::string(parts[0]), std::string(parts[1]), static_cast<int32_t>(*size),
                      static_cast<uint8_t>(*flag)};
    if (!map.Add(std::move(item))) {
      FormatError(lineNumber, "name " + ServerText::Excerpt(parts[0]) + " occurs twice");
      return false;
    }
  }
  // A text whose lines were all skipped gets here without a format error; only the server's map
  // refuses that.
  if (server && map.empty()) {
    Logger::LogError("Resource map has no valid line ({0} bytes)", text.size());
    return false;
  }
  return true;
}

}  // namespace

bool DownloadItem::ParseResMap(std::string_view text, ResMap& map) { return Parse(text, map, false); }

bool DownloadItem::ParseServerResMap(std::string_view text, ResMap& map) { return Parse(text, map, true); }

// The lambda takes unsigned char because isxdigit is undefined for negative values, which a plain
// char above 0x7F may be.
bool DownloadItem::IsMd5Text(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Script description. The parser fills a ResMap, which scripts reach only
// through the maps of the bundle manager.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<DownloadItem>("", "DownloadItem")
      .Constructor<>()
      .Constructor<std::string, std::string, int32_t, uint8_t>({"n", "m", "s", "f"})
      .Field("name", &DownloadItem::name)
      .Field("md5", &DownloadItem::md5)
      .Field("size", &DownloadItem::size)
      .Field("flag", &DownloadItem::flag);
}
