/*
 * Implements the helpers scripts call for measuring and cutting text, hashing it, and packing or
 * unpacking data. Both string functions convert through ToUtf16, so a length from GetStringLength
 * fits the positions SubString takes. The unpacking functions turn standard exceptions into an
 * empty result, while the packing ones let them pass. The reflection block at the end publishes
 * the helpers to scripts.
 */
#include "src/lua/LuaHelper.h"

#include <utf8.h>

#include <algorithm>
#include <exception>
#include <iterator>

#include "engine/reflect/ClassBuilder.h"
#include "src/launch/Setting.h"
#include "src/platform/Md5.h"
#include "src/platform/PackTool.h"

namespace {

// Script text may carry broken UTF-8; it is measured as if repaired.
std::u16string ToUtf16(const std::string& s) {
  // The repair comes first because utf8to16 throws on invalid input. Bad bytes become U+FFFD,
  // which counts as one unit.
  std::string valid;
  utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(valid));
  return utf8::utf8to16(valid);
}

}  // namespace

// `url` is joined as it stands, so it has to bring its own trailing slash: "host/" gives
// "host/Android/".
void LuaHelper::setResUrl(const std::string& url) { Setting::SetSERVER_RESOURCE_ADDR(url + "Android/"); }

// A character outside the basic plane counts as two units, so "ab" followed by one emoji gives 4.
int LuaHelper::GetStringLength(const std::string& srcString) { return static_cast<int>(ToUtf16(srcString).size()); }

std::string LuaHelper::SubString(const std::string& srcString, int startIdx, int count) {
  std::u16string units = ToUtf16(srcString);
  const int length = static_cast<int>(units.size());
  // Checked before the casts below: a negative start would become a huge size_t and substr would
  // throw.
  if (startIdx < 0 || count <= 0 || startIdx >= length) return {};
  // Subtracting from length, rather than adding count to startIdx, can't overflow for a very large
  // count. With length 5, start 3 and count 10 it takes min(10, 2) = 2 units.
  std::u16string part = units.substr(static_cast<size_t>(startIdx),
                                     static_cast<size_t>(std::min(count, length - startIdx)));
  // A cut through a surrogate pair leaves half a character; drop it rather than emit invalid text.
  if (!part.empty() && part.back() >= 0xD800 && part.back() <= 0xDBFF) part.pop_back();
  // Tests for empty again because the line above may have removed the only unit. For a lone emoji,
  // start 0 and count 1 ends up empty there, and start 1 and count 1 ends up empty here.
  if (!part.empty() && part.front() >= 0xDC00 && part.front() <= 0xDFFF) part.erase(0, 1);
  std::string out;
  utf8::utf16to8(part.begin(), part.end(), std::back_inserter(out));
  return out;
}

std::string LuaHelper::MD5(const std::string& source) { return Md5::Get(std::string_view(source)); }

std::string LuaHelper::ZipText(const std::string& text) { return PackTool::CompressString(text); }

std::string LuaHelper::ZipBytes(const std::vector<uint8_t>& inputBytes) {
  // Compressed bytes are not valid text, so they leave as base64; UnZipToBytes undoes the two
  // steps in reverse.
  return PackTool::ToBase64(PackTool::Compress(inputBytes));
}

std::string LuaHelper::UnZipToText(const std::string& zippedText) {
  if (zippedText.empty()) return {};
  try {
    return PackTool::DecompressString(zippedText);
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::vector<uint8_t>> LuaHelper::UnZipToBytes(const std::string& zippedText) {
  try {
    return PackTool::Decompress(PackTool::FromBase64(zippedText));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaHelper>("", "LuaHelper")
      .Static()
      .StaticMethod("IsOnMobile", &LuaHelper::IsOnMobile)
      .StaticMethod("getPlatform", &LuaHelper::getPlatform)
      .StaticMethod("setResUrl", &LuaHelper::setResUrl, {"url"})
      .StaticMethod("GetStringLength", &LuaHelper::GetStringLength, {"srcString"})
      .StaticMethod("SubString", &LuaHelper::SubString, {"srcString", "startIdx", "count"})
      .StaticMethod("MD5", &LuaHelper::MD5, {"source"})
      .StaticMethod("ZipText", &LuaHelper::ZipText, {"text"})
      .StaticMethod("ZipBytes", &LuaHelper::ZipBytes, {"inputBytes"})
      .StaticMethod("UnZipToText", &LuaHelper::UnZipToText, {"zippedText"})
      .StaticMethod("UnZipToBytes",
                    [](std::string zipped) {
                      auto bytes = LuaHelper::UnZipToBytes(zipped);
                      // Failure goes out as a default Value, while a valid but empty array is
                      // still converted as an array.
                      return bytes ? ValueTraits<std::vector<uint8_t>>::To(*bytes) : Value();
                    },
                    {"zippedText"});
}
