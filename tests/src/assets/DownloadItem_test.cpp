/*
 * Checks how the text of a resource map becomes an ordered ResMap of DownloadItem entries, and
 * what remains when a line cannot be used. Lines with too few fields are passed over silently and
 * unsafe names are skipped with an error, while a bad number or a repeated name ends the parse and
 * keeps what was read before it. The tests parse short texts, then compare names in iteration
 * order and look up single entries for their fields.
 */
#include "src/assets/DownloadItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/assets/ResMap.h"
#include "src/core/Logger.h"
#include "tests/support/LogCapture.h"

using tolva::test::LogCapture;

namespace {

// Follows the map's own iteration order, so comparing the result checks the order as well as the
// contents.
std::vector<std::string> Names(const ResMap& map) {
  std::vector<std::string> out;
  for (const auto& item : map) out.push_back(item.name);
  return out;
}

class ResMapParseTest : public ::testing::Test {
 protected:
  void SetUp() override { Logger::ResetForTests(); }
  void TearDown() override { Logger::ResetForTests(); }
  ResMap map_;
};

TEST_F(ResMapParseTest, FieldsFlagsAndSkippedLinesInFileOrder) {
  LogCapture log;
  // The fields are name, md5, size and an optional flag, which is 0 when absent. An empty md5 is
  // accepted. "aaa.txt" stands last so that a map sorted by name would fail the comparison.
  const std::string text =
      "lua.assetbundle,d41d8cd98f00b204,1024\n"
      "\n"
      "two,fields\n"
      "ui.login_png.assetbundle,abc,2048,1\n"
      "music.assetbundle,def,4096,7,ignored,too\n"
      "aaa.txt,,0,0\n";
  EXPECT_TRUE(DownloadItem::ParseResMap(text, map_));
  EXPECT_EQ(Names(map_),
            (std::vector<std::string>{"lua.assetbundle", "ui.login_png.assetbundle", "music.assetbundle", "aaa.txt"}));

  const DownloadItem* lua = map_.Find("lua.assetbundle");
  ASSERT_NE(lua, nullptr);
  EXPECT_EQ(lua->md5, "d41d8cd98f00b204");
  EXPECT_EQ(lua->size, 1024);
  EXPECT_EQ(lua->flag, 0);
  EXPECT_EQ(map_.Find("ui.login_png.assetbundle")->flag, 1);
  EXPECT_EQ(map_.Find("music.assetbundle")->flag, 7);
  EXPECT_EQ(map_.Find("music.assetbundle")->size, 4096);
  EXPECT_EQ(map_.Find("aaa.txt")->md5, "");
  EXPECT_EQ(map_.Find("two"), nullptr);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(ResMapParseTest, CrLfParsesLikeLf) {
  const std::string lf = "a.txt,m1,1\nb.txt,m2,2,1\n";
  const std::string crlf = "a.txt,m1,1\r\nb.txt,m2,2,1\r\n";
  ResMap other;
  EXPECT_TRUE(DownloadItem::ParseResMap(lf, map_));
  EXPECT_TRUE(DownloadItem::ParseResMap(crlf, other));
  ASSERT_EQ(Names(map_), Names(other));
  for (const auto& item : map_) {
    const DownloadItem* o = other.Find(item.name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->md5, item.md5);
    EXPECT_EQ(o->size, item.size);
    EXPECT_EQ(o->flag, item.flag);
  }
  // A CR anywhere is dropped, not only before LF.
  EXPECT_TRUE(DownloadItem::ParseResMap("c.t\rxt,m\r3,1\r2", map_));
  // The parse above replaced the earlier entries, and the characters on both sides of a CR close
  // up: "1\r2" is read as 12, not as 1.
  ASSERT_NE(map_.Find("c.txt"), nullptr);
  EXPECT_EQ(map_.Find("c.txt")->md5, "m3");
  EXPECT_EQ(map_.Find("c.txt")->size, 12);
}

TEST_F(ResMapParseTest, TargetIsClearedFirst) {
  map_.Add(DownloadItem("old.txt", "m", 1, 0));
  // Even a text without lines clears the map, so no entry of an earlier parse lives on.
  EXPECT_TRUE(DownloadItem::ParseResMap("", map_));
  EXPECT_TRUE(map_.empty());
}

TEST_F(ResMapParseTest, NumberForms) {
  // Blanks and tabs around a number and a leading plus are allowed. Sizes reach both limits of a
  // signed 32-bit integer, and flags go up to 255.
  EXPECT_TRUE(DownloadItem::ParseResMap(
      "a,m,-5\nb,m,+7, 3 \nc,m,2147483647,255\nd,m,-2147483648,0\ne,m, 12\t", map_));
  EXPECT_EQ(map_.Find("a")->size, -5);
  EXPECT_EQ(map_.Find("b")->size, 7);
  EXPECT_EQ(map_.Find("b")->flag, 3);
  EXPECT_EQ(map_.Find("c")->size, 2147483647);
  EXPECT_EQ(map_.Find("c")->flag, 255);
  // The lowest int is written as a subtraction because 2147483648 alone does not fit in an int.
  EXPECT_EQ(map_.Find("d")->size, -2147483647 - 1);
  EXPECT_EQ(map_.Find("e")->size, 12);
}

TEST_F(ResMapParseTest, FormatErrorStopsAndKeepsEarlierEntries) {
  // Several values lie one step outside the range, such as 2147483648 for the size and 256 for the
  // flag. "bad,m,1," fails although the flag is optional: the field is there but holds no number.
  const std::string badLines[] = {
      "bad,m,abc",        "bad,m,12x",  "bad,m,",       "bad,m,2147483648", "bad,m,-2147483649",
      "bad,m,1.5",        "bad,m,+-1",  "bad,m,1,256",  "bad,m,1,-1",       "bad,m,1,x",
      "bad,m,1,",         "good,m,1",  // a name met twice
  };
  for (const auto& bad : badLines) {
    LogCapture log;
    // The bad line is always the third, which fixes the line number in the message. The valid line
    // after it must not appear in the map.
    const std::string text = "first,m,1\ngood,m,2\n" + bad + "\nlast,m,3\n";
    EXPECT_FALSE(DownloadItem::ParseResMap(text, map_)) << bad;
    EXPECT_EQ(Names(map_), (std::vector<std::string>{"first", "good"})) << bad;
    // For the repeated name this shows that the earlier size 2 is kept over the later 1.
    EXPECT_EQ(map_.Find("good")->size, 2) << bad;
    ASSERT_EQ(log.Errors().size(), 1u) << bad;
    EXPECT_NE(log.Errors()[0].find("Resource map format error at line 3: "), std::string::npos) << log.Errors()[0];
  }
}

TEST_F(ResMapParseTest, UnsafeNamesAreSkippedWithOneLineEach) {
  LogCapture log;
  const std::string text =
      "ok1,m,1\n"
      "../../etc/passwd,m,1\n"
      "/abs,m,1\n"
      "a\\b,m,1\n"
      "ok2,m,2\n";
  // Unlike a format error, an unsafe name does not fail the parse, so "ok2" after the three
  // refused lines is still read.
  EXPECT_TRUE(DownloadItem::ParseResMap(text, map_));
  EXPECT_EQ(Names(map_), (std::vector<std::string>{"ok1", "ok2"}));
  const auto errors = log.Errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "unsafe file name in resource map: line 2: \"../../etc/passwd\"");
  EXPECT_EQ(errors[1], "unsafe file name in resource map: line 3: \"/abs\"");
  // The message doubles the backslash: the name has one, the logged text two.
  EXPECT_EQ(errors[2], "unsafe file name in resource map: line 4: \"a\\\\b\"");
}

TEST(ResMapTest, AddKeepsTheFirstEntryOfAName) {
  ResMap map;
  EXPECT_TRUE(map.Add(DownloadItem("a", "m1", 1, 0)));
  EXPECT_FALSE(map.Add(DownloadItem("a", "m2", 2, 1)));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.Find("a")->md5, "m1");
  EXPECT_TRUE(map.Contains("a"));
  map.Clear();
  EXPECT_FALSE(map.Contains("a"));
  // Clear must forget the names too, or this second entry would be refused as a duplicate.
  EXPECT_TRUE(map.Add(DownloadItem("a", "m2", 2, 1)));
}

}  // namespace
