#include "engine/ui/TextGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/text/TextContext.h"
#include "engine/ui/RichTextTags.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

class TextGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.font = TextContext::Current().fonts.Get("DejaVu Sans");
    ASSERT_TRUE(settings.font && settings.font->primary()) << "the font package fonts-dejavu-core is needed";
    settings.fontSize = 20;
    settings.generationExtents = {400, 200};
    settings.pivot = {0, 1};  // output coordinates: x right of the left edge, y below the top (negative)
  }
  World world;
  TextGenerator gen;
  TextGenerationSettings settings;
};

TEST_F(TextGeneratorTest, FourVerticesPerCharacterAndNoneForBreaksTabsAndTags) {
  struct Case {
    const char* text;
    bool rich;
    int chars;
  } cases[] = {
      {"A B", true, 3},
      {"A\nB\r\nC\tD", true, 4},
      {"<b>x</b><i>y</i><size=30>z</size><color=#ff0000>w</color><material=2>v</material>", true, 5},
      {"<b>x</b>", false, 8},
      {"<color=nope>x</b>", true, 17},  // malformed or unopened tags stay text
      {"你好 world", true, 8},
  };
  for (const Case& c : cases) {
    settings.richText = c.rich;
    ASSERT_TRUE(gen.Populate(c.text, settings));
    EXPECT_EQ(gen.vertexCount(), 4 * c.chars) << c.text;
  }
}

TEST_F(TextGeneratorTest, PlaceholderQuadsComeAfterAllGlyphsInTextOrderAndStandInTheLine) {
  ASSERT_TRUE(gen.Populate("a<quad material=1 size=20 />b<quad size=30/>c", settings));
  ASSERT_EQ(gen.vertexCount(), 5 * 4);
  const auto& v = gen.verts();
  // Quads 3 and 4 are the placeholders: 20 then 30 pixels on a side, with no page.
  auto side = [&](int q) { return v[static_cast<size_t>(4 * q + 1)].position.x - v[static_cast<size_t>(4 * q)].position.x; };
  EXPECT_FLOAT_EQ(side(3), 20);
  EXPECT_FLOAT_EQ(side(4), 30);
  EXPECT_FLOAT_EQ(v[12].position.y - v[15].position.y, 20);
  EXPECT_EQ(v[12].uv0.z, -1);
  // In the line they sit between the glyphs: a, [20], b, [30], c.
  const float aRight = v[1].position.x, bLeft = v[4].position.x, cLeft = v[8].position.x;
  EXPECT_GE(v[12].position.x, aRight - 1);
  EXPECT_LE(v[13].position.x, bLeft + 1);
  EXPECT_GE(v[16].position.x, v[5].position.x - 1);
  EXPECT_LE(v[17].position.x, cLeft + 1);
  // Without a size the quad takes the text's size; a size that is no number too.
  ASSERT_TRUE(gen.Populate("<quad/><quad size=abc />", settings));
  EXPECT_FLOAT_EQ(gen.verts()[1].position.x - gen.verts()[0].position.x, 20);
  EXPECT_FLOAT_EQ(gen.verts()[5].position.x - gen.verts()[4].position.x, 20);
}

TEST_F(TextGeneratorTest, LinesWrapAtTheExtentsAndColourTagsColourTheirGlyphs) {
  settings.generationExtents = {120, 200};
  ASSERT_TRUE(gen.Populate("one two three four five <color=#00ff00>six</color>", settings));
  EXPECT_GT(gen.lineCount(), 1);
  for (const UIVertex& v : gen.verts()) {
    EXPECT_GE(v.position.x, -0.01f);
    EXPECT_LE(v.position.x, 120.01f);
    EXPECT_LE(v.position.y, 0.01f);
  }
  const UIVertex& last = gen.verts().back();  // the 'x' of six
  EXPECT_EQ(last.color, Color32(0, 255, 0, 255));
  EXPECT_EQ(gen.verts().front().color, Color32(255, 255, 255, 255));
}

TEST_F(TextGeneratorTest, AnchorsPlaceTheTextInsideTheExtents) {
  settings.generationExtents = {200, 100};
  settings.pivot = {0.5f, 0.5f};
  settings.textAnchor = TextAnchor::LowerRight;
  ASSERT_TRUE(gen.Populate("Hi", settings));
  float maxX = -1e9f, minY = 1e9f;
  for (const UIVertex& v : gen.verts()) maxX = std::max(maxX, v.position.x), minY = std::min(minY, v.position.y);
  EXPECT_NEAR(maxX, 100, 3);    // right edge of the extents
  EXPECT_GE(minY, -50 - 0.01f);  // not below the bottom
  EXPECT_LE(minY, -50 + 8);
}

TEST_F(TextGeneratorTest, NoFontIsAnErrorAndNoVertices) {
  tolva::test::LogCapture log;
  settings.font = nullptr;
  EXPECT_FALSE(gen.Populate("abc", settings));
  EXPECT_EQ(gen.vertexCount(), 0);
  EXPECT_EQ(log.Errors().size(), 1u);
  // The same request again is still a failure, not a remembered success.
  EXPECT_FALSE(gen.Populate("abc", settings));
  EXPECT_EQ(gen.vertexCount(), 0);
}

TEST(RichTextTags, StripTagsKeepsWhatIsShown) {
  EXPECT_EQ(RichTextTags::StripTags("<b>a</b><quad size=3/>b<size=x>c</i>"), "ab<size=x>c</i>");
  EXPECT_EQ(RichTextTags::StripTags("<color=\"red\">r</color><<b>"), "r<");
}

TEST(RichTextTags, LongRunsOfOpeningBracketsAreReadInOnePass) {
  // Each '<' once looked for its '>' through the rest of the text: a few
  // megabytes of them, with or without a '>' at the end, took minutes.
  for (const std::string_view tail : {"", ">", "<b>x"}) {
    std::string text(4u << 20, '<');
    text.append(tail);
    std::string shown = text;
    if (tail == "<b>x") shown.erase(shown.size() - 4, 3);  // the tag goes, its text stays
    EXPECT_EQ(RichTextTags::StripTags(text), shown);
  }
}

}  // namespace
}  // namespace engine
