#include "engine/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/text/GlyphCache.h"
#include "engine/text/Utf8.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

using tolva::test::LogCapture;

class TextLayoutTest : public tolva::test::InstalledFontsTest {
 protected:
  void SetUp() override {
    InstalledFontsTest::SetUp();
    settings.font = simhei;
  }
  TextLayoutResult Lay(std::string_view text, int size = 20) {
    TextStyle style;
    style.size = size;
    return TextLayout::Layout(text, style, settings, cache);
  }
  // The characters of each line, from the quads.
  static std::vector<std::u32string> LineTexts(const TextLayoutResult& r) {
    std::vector<std::u32string> out;
    for (const TextLine& line : r.lines) {
      std::u32string s;
      for (int q = line.firstQuad; q < line.firstQuad + line.quadCount; ++q) s += r.quads[q].codepoint;
      out.push_back(s);
    }
    return out;
  }
  // Pen advance of one character alone.
  float Advance(const std::shared_ptr<TextFont>& font, char32_t c, int size, GlyphStyle style = {}) {
    TextFont::Resolved r = font->Resolve(c);
    const CachedGlyph* g = r.face ? cache.Get(*r.face, r.glyph, size, style) : nullptr;
    return g ? g->advance : -1;
  }
  GlyphCache cache;
  TextLayoutSettings settings;
};

TEST_F(TextLayoutTest, FourVerticesPerCharacterSpacesIncludedLineBreaksAndTabsNone) {
  TextLayoutResult r = Lay("Hi 你好\tA\r\nB\rC\n");
  ASSERT_EQ(r.quads.size(), 8u);  // H i space 你 好 A B C
  EXPECT_EQ(r.vertices.size(), 32u);
  EXPECT_EQ(LineTexts(r), (std::vector<std::u32string>{U"Hi 你好A", U"B", U"C", U""}));
  EXPECT_EQ(r.replacements, 0);

  // The space: nothing to draw, but its advance on the baseline for measuring.
  const TextQuad& space = r.quads[2];
  EXPECT_EQ(space.page, -1);
  const TextVertex* v = &r.vertices[2 * 4];
  EXPECT_EQ(v[0].y, r.lines[0].baseline);
  EXPECT_EQ(v[2].y, r.lines[0].baseline);
  EXPECT_NEAR(v[1].x - v[0].x, Advance(simhei, U' ', 20), 0.001);
  // A glyph: top-left, top-right, bottom-right, bottom-left, sampling its atlas rectangle.
  const TextVertex* h = &r.vertices[0];
  EXPECT_GE(r.quads[0].page, 0);
  EXPECT_LT(h[0].x, h[1].x);
  EXPECT_EQ(h[0].y, h[1].y);
  EXPECT_LT(h[1].y, h[2].y);
  EXPECT_EQ(h[3].x, h[0].x);
  EXPECT_LT(h[0].u, h[1].u);
  EXPECT_LT(h[0].v, h[3].v);
  // The tab moved A's pen to the next tab stop (four spaces) from the line start.
  const float tabStop = 4 * Advance(simhei, U' ', 20);
  const CachedGlyph* a = cache.Get(*simhei->primary(), simhei->primary()->GlyphIndex(U'A'), 20, {});
  const float penA = r.vertices[5 * 4].x - static_cast<float>(a->left);
  EXPECT_GT(penA, r.vertices[4 * 4 + 1].x);  // past 好
  EXPECT_NEAR(std::fmod(penA, tabStop), 0, 0.01);

  EXPECT_TRUE(Lay("").lines.empty());
  EXPECT_EQ(Lay("\n").lines.size(), 2u);
}

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidth) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Lay(text).lines.size(), 1u);
  const float full = Lay(text).preferredWidth;
  settings.wrapWidth = 150;
  TextLayoutResult r = Lay(text);
  ASSERT_GT(r.lines.size(), 2u);
  EXPECT_LE(r.preferredWidth, 150);
  EXPECT_LT(r.preferredWidth, full);
  std::u32string joined;
  for (size_t i = 0; i < r.lines.size(); ++i) {
    const std::u32string line = LineTexts(r)[i];
    EXPECT_LE(r.lines[i].width, 150) << i;
    EXPECT_NE(line.front(), U' ') << "line " << i << " starts with a space";
    if (i + 1 < r.lines.size()) {
      EXPECT_EQ(line.back(), U' ') << "line " << i << " was cut inside a word";
    }
    joined += line;
  }
  EXPECT_EQ(joined, DecodeUtf8(text));  // nothing lost, nothing added
  // Line boxes stack.
  for (size_t i = 1; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].top, r.lines[i - 1].top + r.lines[i - 1].height);
  EXPECT_FLOAT_EQ(r.preferredHeight, r.lines.back().top + r.lines.back().height);

  // A word wider than the line is cut between characters; a line never comes out empty.
  settings.wrapWidth = 40;
  r = Lay("Supercalifragilistic");
  ASSERT_GT(r.lines.size(), 3u);
  for (const TextLine& line : r.lines) {
    EXPECT_GT(line.quadCount, 0);
    EXPECT_LE(line.width, 40);
  }
  settings.wrapWidth = 1;  // narrower than any character: one per line
  EXPECT_EQ(Lay("abc").lines.size(), 3u);
}

TEST_F(TextLayoutTest, CjkWrapsBetweenCharactersButNotBeforeClosingPunctuation) {
  const float em = Advance(simhei, U'一', 20);
  ASSERT_GT(em, 0);
  settings.wrapWidth = 4 * em + 0.5f;
  // Cutting after 四 would start a line with "，": 四 moves down with it.
  TextLayoutResult r = Lay("一二三四，五六七八。九");
  EXPECT_EQ(LineTexts(r), (std::vector<std::u32string>{U"一二三", U"四，五六", U"七八。九"}));
  for (const TextLine& line : r.lines) EXPECT_LE(line.width, settings.wrapWidth);

  // Latin runs next to CJK may break at the boundary without a space.
  settings.wrapWidth = Lay("Hello").preferredWidth + em / 2;
  EXPECT_EQ(LineTexts(Lay("Hello世界")), (std::vector<std::u32string>{U"Hello", U"世界"}));
  // Nor after an opening bracket.
  settings.wrapWidth = 3 * em + 0.5f;
  EXPECT_EQ(LineTexts(Lay("一二（三四")), (std::vector<std::u32string>{U"一二", U"（三四"}));
}

TEST_F(TextLayoutTest, KerningPairsPullTogether) {
  FontFace& face = *dejavu->primary();
  ASSERT_TRUE(face.hasKerning());
  const float kern = face.Kerning(face.GlyphIndex(U'A'), face.GlyphIndex(U'V'), 32);
  ASSERT_LT(kern, 0);
  settings.font = dejavu;
  const float a = Advance(dejavu, U'A', 32), v = Advance(dejavu, U'V', 32);
  TextLayoutResult r = Lay("AV", 32);
  EXPECT_FLOAT_EQ(r.lines[0].width, a + v + kern);
  const CachedGlyph* vGlyph = cache.Get(face, face.GlyphIndex(U'V'), 32, {});
  EXPECT_FLOAT_EQ(r.vertices[4].x, a + kern + static_cast<float>(vGlyph->left));

  // No kerning across a change of style, or with a font that has none.
  TextRun runs[] = {{"A", {nullptr, 32}}, {"V", {nullptr, 32, Color::white(), true}}};
  EXPECT_FLOAT_EQ(TextLayout::Layout(runs, settings, cache).lines[0].width,
                  a + Advance(dejavu, U'V', 32, {true, false}));
  settings.font = simhei;
  EXPECT_FALSE(simhei->primary()->hasKerning());
  EXPECT_FLOAT_EQ(Lay("AV", 32).lines[0].width, Advance(simhei, U'A', 32) + Advance(simhei, U'V', 32));
}

TEST_F(TextLayoutTest, AMissingGlyphFallsBackToTheNextFontOrABox) {
  LogCapture log;
  // The snowman is not in the CJK font: DejaVu Sans behind it has one.
  TextLayoutResult r = Lay("雪☃人");
  ASSERT_EQ(r.quads.size(), 3u);
  EXPECT_EQ(r.replacements, 0);
  EXPECT_GE(r.quads[1].page, 0);
  EXPECT_GT(r.vertices[4 + 2].y - r.vertices[4].y, 5);  // it has ink

  // Thai is in neither: a replacement box, and the text goes on after it.
  r = Lay("a\u0E01b");
  ASSERT_EQ(r.quads.size(), 3u);
  EXPECT_EQ(r.replacements, 1);
  EXPECT_TRUE(r.quads[1].replacement);
  EXPECT_GE(r.quads[1].page, 0);
  const TextVertex* box = &r.vertices[4];
  EXPECT_GT(box[1].x - box[0].x, 5);
  EXPECT_GT(box[2].y - box[0].y, 5);
  EXPECT_LT(box[2].y, r.lines[0].baseline + 0.01);  // stands on the baseline
  EXPECT_GT(r.vertices[8].x, box[1].x);
  const GlyphAtlasPage& page = cache.page(r.quads[1].page);
  const int boxX = static_cast<int>(box[0].u * page.width()), boxY = static_cast<int>(box[0].v * page.height());
  EXPECT_EQ(page.At(boxX, boxY), 255);  // the box's corner is drawn
  EXPECT_TRUE(log.Messages().empty());

  // A font whose glyph data is damaged: one error line, and the next font draws.
  std::shared_ptr<FontFace> damaged =
      FontFace::LoadMemory(tolva::test::FontWithDamagedGlyphs(tolva::test::kDejaVuSans), "damaged.ttf");
  ASSERT_TRUE(damaged);
  settings.font = std::make_shared<TextFont>("Damaged", std::vector{damaged, simhei->faces()[0]});
  r = Lay("AB AB");
  EXPECT_EQ(r.quads.size(), 5u);
  EXPECT_EQ(r.replacements, 0);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("Font 'damaged.ttf' is damaged"), std::string::npos) << log.Errors()[0];
  settings.font = std::make_shared<TextFont>("Damaged", std::vector{damaged});
  EXPECT_EQ(Lay("AB").replacements, 2);
  EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(TextLayoutTest, BadInputIsLaidOutNeverACrash) {
  // Malformed UTF-8: one U+FFFD per broken sequence, the rest intact.
  TextLayoutResult r = Lay("\xFF\xE4\xB8" "abc\xED\xA0\x80");
  ASSERT_EQ(r.quads.size(), 6u);
  EXPECT_EQ(r.quads[0].codepoint, kReplacementCharacter);
  EXPECT_EQ(r.quads[1].codepoint, kReplacementCharacter);
  EXPECT_EQ(r.quads[2].codepoint, U'a');
  EXPECT_EQ(r.quads[5].codepoint, kReplacementCharacter);  // an encoded surrogate
  // Sizes out of range are clamped; control characters are empty quads.
  for (int size : {0, -5, 100000}) {
    SCOPED_TRACE(size);
    r = Lay("a\x01中", size);
    ASSERT_EQ(r.quads.size(), 3u);
    EXPECT_EQ(r.quads[1].page, -1);
  }
  // No font at all: one error line and nothing laid out.
  settings.font = nullptr;
  LogCapture log;
  r = Lay("hello");
  EXPECT_TRUE(r.quads.empty());
  EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(TextLayoutTest, LineHeightBaselineAndAlignmentFollowTheFontMetrics) {
  const FaceMetrics m20 = simhei->Metrics(20), m40 = simhei->Metrics(40);
  ASSERT_GT(m20.lineHeight, 0);
  TextLayoutResult r = Lay("ab\ncd");
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_FLOAT_EQ(r.lines[0].baseline, m20.ascender);
  EXPECT_FLOAT_EQ(r.lines[0].height, m20.lineHeight);
  EXPECT_FLOAT_EQ(r.lines[1].top, m20.lineHeight);
  EXPECT_FLOAT_EQ(r.lines[1].baseline, m20.lineHeight + m20.ascender);

  // Mixed sizes: the tallest run sets the line; both stand on one baseline.
  TextRun runs[] = {{"x", {nullptr, 20}}, {"x", {nullptr, 40}}};
  r = TextLayout::Layout(runs, settings, cache);
  EXPECT_FLOAT_EQ(r.lines[0].height, m40.lineHeight);
  EXPECT_FLOAT_EQ(r.lines[0].baseline, m40.ascender);
  EXPECT_FLOAT_EQ(r.vertices[2].y, r.vertices[6].y);  // the x's bottoms

  settings.lineSpacing = 1.5f;
  EXPECT_FLOAT_EQ(Lay("a\nb").lines[1].top, m20.lineHeight * 1.5f);
  settings.lineSpacing = 1;

  settings.wrapWidth = 200;
  settings.align = TextAlign::Right;
  r = Lay("abc");
  EXPECT_FLOAT_EQ(r.lines[0].x, std::floor(200 - r.lines[0].width));
  settings.align = TextAlign::Center;
  r = Lay("abc");
  EXPECT_FLOAT_EQ(r.lines[0].x, std::floor((200 - r.lines[0].width) / 2));
  EXPECT_GE(r.vertices[0].x, r.lines[0].x);
}

TEST_F(TextLayoutTest, ColourSizeBoldAndItalicPerRun) {
  const Color orange(1, 0.5f, 0, 0.25f);
  TextRun runs[] = {{"l", {nullptr, 30}},
                    {"l", {nullptr, 30, orange}},
                    {"l", {nullptr, 30, Color::white(), true}},
                    {"l", {nullptr, 30, Color::white(), false, true}},
                    {"l", {nullptr, 15}}};
  TextLayoutResult r = TextLayout::Layout(runs, settings, cache);
  ASSERT_EQ(r.quads.size(), 5u);
  for (int v = 4; v < 8; ++v) {
    EXPECT_EQ(r.vertices[v].r, 255);
    EXPECT_EQ(r.vertices[v].g, 128);
    EXPECT_EQ(r.vertices[v].b, 0);
    EXPECT_EQ(r.vertices[v].a, 64);
  }
  auto width = [&](int q) { return r.vertices[q * 4 + 1].x - r.vertices[q * 4].x; };
  auto height = [&](int q) { return r.vertices[q * 4 + 2].y - r.vertices[q * 4].y; };
  EXPECT_GT(width(2), width(0));  // bold is thicker
  EXPECT_GT(Advance(simhei, U'l', 30, {true, false}), Advance(simhei, U'l', 30));
  EXPECT_GT(width(3), width(0) + 3);  // italic leans: its box is wider, the stem the same
  EXPECT_NEAR(height(3), height(0), 1);
  EXPECT_LT(height(4), height(0) * 0.6f);  // half the size
  for (int q : {0, 2, 3}) EXPECT_NE(r.quads[q].page, -1);
  // Each style has its own glyph in the atlas.
  EXPECT_TRUE(r.vertices[0].u != r.vertices[8].u || r.vertices[0].v != r.vertices[8].v);
  EXPECT_TRUE(r.vertices[0].u != r.vertices[12].u || r.vertices[0].v != r.vertices[12].v);

  // A family standing in with a regular weight for a bold one is always bold.
  std::shared_ptr<TextFont> serifBold = library.Get("Source Han Serif CN");
  ASSERT_TRUE(serifBold && serifBold->syntheticBold());
  settings.font = serifBold;
  EXPECT_FLOAT_EQ(Lay("你", 30).lines[0].width, Advance(simhei, U'你', 30, {true, false}));
}

}  // namespace
}  // namespace engine
