/*
 * Feeds the parser one string at a time with a base style and checks the runs that come back.
 * Valid tags disappear and show up only as style changes, nested ones adding to the style around
 * them, while anything else returns unchanged as a single run.
 */
#include "engine/text/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(RichTextTest, TagsBecomeRunsAndAnythingElseStaysText) {
  TextStyle base;
  base.size = 20;
  std::vector<TextRun> runs =
      RichText::Parse("a<b>b<i>c</i></b><size=30>d<color=#ff000080>e</color></size><color=green>f</color>", base);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_FALSE(runs[0].style.bold);
  EXPECT_EQ(runs[1].text, "b");
  EXPECT_TRUE(runs[1].style.bold);
  EXPECT_TRUE(runs[2].style.bold && runs[2].style.italic);
  EXPECT_EQ(runs[3].style.size, 30);
  EXPECT_FALSE(runs[3].style.bold);
  EXPECT_EQ(runs[4].text, "e");
  EXPECT_EQ(runs[4].style.size, 30);
  // The last two of the eight hex digits are alpha: 80 is 128, so 128/255, about 0.5.
  EXPECT_EQ(runs[4].style.color, Color(1, 0, 0, 128.0f / 255.0f));
  EXPECT_EQ(runs[5].style.size, 20);
  EXPECT_EQ(runs[5].style.color, Color::green());

  // Unknown, malformed or unmatched tags are kept as written (one run: one style).
  struct Case {
    const char* text;
  } literal[] = {{"<u>x</u>"}, {"<size=big>x"}, {"<size=0>x"}, {"<color=#12345>x"}, {"</b>x"}, {"a < b"}, {"x<"},
                 {"<color=#gg0000>x"}};
  for (const Case& c : literal) {
    SCOPED_TRACE(c.text);
    runs = RichText::Parse(c.text, base);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, c.text);
  }
  // A run needs at least one character, so tags around nothing produce none.
  EXPECT_TRUE(RichText::Parse("", base).empty());
  EXPECT_TRUE(RichText::Parse("<b></b>", base).empty());
}

}  // namespace
}  // namespace engine
