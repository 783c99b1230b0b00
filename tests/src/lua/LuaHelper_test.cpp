/*
 * Checks the string, hash, zip and platform helpers through direct static calls, with no Lua
 * environment or world behind them.
 */
#include "src/lua/LuaHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/launch/Setting.h"

namespace {

TEST(LuaHelperStrings, CountAndCutInUtf16Units) {
  EXPECT_EQ(LuaHelper::GetStringLength("abc"), 3);
  // Four UTF-8 bytes, but a surrogate pair in UTF-16, hence 2; the three-byte character below is a
  // single unit.
  EXPECT_EQ(LuaHelper::GetStringLength("\xF0\x9F\x98\x80"), 2);  // one emoji outside the BMP
  EXPECT_EQ(LuaHelper::GetStringLength("\xE4\xB8\xAD"), 1);
  struct Case {
    const char* text;
    int start, count;
    const char* expected;
  };
  // A count past the end is clipped, so {"abc", 1, 10} gives "bc". A start at or beyond the end, a
  // negative start and a negative count give an empty string, not an error.
  const Case cases[] = {
      {"abc", 1, 10, "bc"}, {"abc", 0, 2, "ab"}, {"abc", 3, 1, ""},  {"abc", 5, 1, ""},
      {"abc", -1, 2, ""},   {"abc", 1, -1, ""},  {"\xE4\xB8\xAD\xE6\x96\x87", 1, 1, "\xE6\x96\x87"},
      {"a\xF0\x9F\x98\x80", 0, 2, "a"},  // half a surrogate pair is dropped
  };
  for (const Case& c : cases)
    EXPECT_EQ(LuaHelper::SubString(c.text, c.start, c.count), c.expected) << c.text << " " << c.start << " " << c.count;
}

TEST(LuaHelperStrings, Md5IsLowerCaseHex) {
  EXPECT_EQ(LuaHelper::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(LuaHelper::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(LuaHelperZip, RoundTripsAndRejectsInvalidInput) {
  const std::string text = "h\xC3\xA9llo h\xC3\xA9llo h\xC3\xA9llo";
  EXPECT_EQ(LuaHelper::UnZipToText(LuaHelper::ZipText(text)), text);
  // The zero bytes at the start and in the middle would cut the data short if it were handled as a
  // C string.
  const std::vector<uint8_t> bytes{0, 1, 2, 255, 0, 7};
  EXPECT_EQ(LuaHelper::UnZipToBytes(LuaHelper::ZipBytes(bytes)), bytes);
  // UnZipToText reports bad input as an empty string, UnZipToBytes as an empty optional; neither
  // throws.
  for (const char* bad : {"", "not base64 !!", "aGVsbG8="}) {  // the last is Base64 of plain "hello"
    EXPECT_EQ(LuaHelper::UnZipToText(bad), "") << bad;
    EXPECT_FALSE(LuaHelper::UnZipToBytes(bad).has_value()) << bad;
  }
}

TEST(LuaHelperPlatform, ReportsThePhoneBuildAndSetsTheResourceAddress) {
  EXPECT_TRUE(LuaHelper::IsOnMobile());
  EXPECT_EQ(LuaHelper::getPlatform(), "android");
  LuaHelper::setResUrl("http://127.0.0.1/res/");
  // The platform folder is appended directly to the given address, which brings its own trailing
  // slash.
  EXPECT_EQ(Setting::SERVER_RESOURCE_ADDR(), "http://127.0.0.1/res/Android/");
}

}  // namespace
