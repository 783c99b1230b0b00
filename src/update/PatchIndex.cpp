/*
 * Reads and writes the patch index, a text with one patch per line in five comma-separated fields:
 * name, base md5, patch file, patch size and result md5. Parse checks each line and stores the
 * md5s in lower case, the form Find compares with. One bad line rejects the whole text.
 */
#include "src/update/PatchIndex.h"

#include <charconv>
#include <set>
#include <utility>

#include "engine/core/StringUtil.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/SafePath.h"

namespace {

bool ParsePatchSize(std::string_view text, int32_t& out) {
  // INT32_MAX has ten digits, so longer texts are refused; ten digits always fit the int64_t,
  // which leaves the range test below to reject 2147483648.
  if (text.empty() || text.size() > 10) return false;
  int64_t value = 0;
  // The end pointer must reach the end of the text, otherwise "12a" would pass as 12.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool PatchIndex::Parse(std::string_view text, PatchIndex& out, std::string& error) {
  out.items.clear();
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '\r') clean += c;
  std::set<std::pair<std::string, std::string>> seen;
  // Filled apart from `out`, which was emptied above, so a failure at a late line leaves no items
  // rather than the first few.
  PatchIndex parsed;
  size_t lineNumber = 0;
  for (std::string_view line : engine::SplitString(clean, "\n")) {
    ++lineNumber;
    if (line.empty()) continue;
    const std::vector<std::string_view> f = engine::SplitString(line, ",");
    auto bad = [&](const std::string& why) {
      error = "patches.txt line " + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    if (f.size() != 5) return bad("expected 5 fields, found " + std::to_string(f.size()));
    PatchItem item{std::string(f[0]), engine::ToLowerAscii(std::string(f[1])), std::string(f[2]), 0,
                   engine::ToLowerAscii(std::string(f[4]))};
    if (!SafePath::IsSafeRelativePath(item.name)) return bad("the name " + SafePath::Printable(item.name) + " is not safe");
    if (!SafePath::IsSafeRelativePath(item.patchFile))
      return bad("the patch file " + SafePath::Printable(item.patchFile) + " is not safe");
    if (!DownloadItem::IsMd5Text(item.baseMd5) || !DownloadItem::IsMd5Text(item.resultMd5))
      return bad("an md5 is not 32 hexadecimal digits");
    if (!ParsePatchSize(f[3], item.patchSize)) return bad("the patch size is not a number from 0 to 2147483647");
    // The key is name plus base md5: one file may have patches from several bases, but Find could
    // return only the first of two from the same base.
    if (!seen.emplace(item.name, item.baseMd5).second) return bad("a second patch of " + item.name + " from one base");
    parsed.items.push_back(std::move(item));
  }
  out = std::move(parsed);
  return true;
}

std::string PatchIndex::Text() const {
  std::string text;
  for (const PatchItem& item : items)
    text += item.name + "," + item.baseMd5 + "," + item.patchFile + "," + std::to_string(item.patchSize) + "," +
            item.resultMd5 + "\n";
  return text;
}

// The returned pointer leads into `items` and is valid only until that vector changes.
const PatchItem* PatchIndex::Find(std::string_view name, std::string_view baseMd5) const {
  const std::string base = engine::ToLowerAscii(std::string(baseMd5));
  for (const PatchItem& item : items)
    if (item.name == name && item.baseMd5 == base) return &item;
  return nullptr;
}

std::string PatchIndex::PatchFileName(const std::string& name, const std::string& baseMd5) {
  return std::string(kFolder) + "/" + name + "." + engine::ToLowerAscii(baseMd5) + ".patch";
}
