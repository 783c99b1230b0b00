/*
 * Checks a text component that swaps emoji tags for quads cut from an atlas table and turns link
 * tags into clickable boxes. Setting the text already yields the tag-free output and the links'
 * vertex ranges; Rebuild then lays the text out, fills the mesh and gives the links their boxes.
 * Clicks are sent through the UI world and come back through a callback that records them in the
 * fixture's list. The emoji table is read into an index once, so a test that needs another table
 * must assign it before its first Build.
 */
#include "src/ui/EmojiText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UITestKit.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Vector2;

// Header, then: name, key, (unused), x, y, size.
constexpr const char* kTable =
    "name\tkey\tfile\tx\ty\tsize\n"
    "smile\t#12\ts.png\t0.5\t0.25\t0.0625\n"
    "\n"
    "heart\t#7\th.png\t0\t0\t0.125\n";

class EmojiTextTest : public tolva::test::UIWorldTest {
 protected:
  // The base class sets up the UI world first, because Child needs it. The font is asserted before
  // any layout, since the glyph counts and boxes depend on it.
  void SetUp() override {
    UIWorldTest::SetUp();
    go = Child("Emoji", {0, 0}, {300, 120});
    text = go->AddComponent<EmojiText>();
    text->set_fontName("DejaVu Sans");
    ASSERT_TRUE(text->font()) << "the font package fonts-dejavu-core is needed";
    text->set_fontSize(20);
    text->emojiData = engine::MakeRef<engine::TextAsset>("emoji", std::string_view(kTable));
    text->SetOnHrefClick([this](std::optional<std::string> id) { clicks.push_back(id ? *id : "<none>"); });
  }
  void Build(const std::string& s) {
    text->set_text(s);
    text->Rebuild();
  }
  // The screen point at the centre of link `link`'s box `box`.
  Vector2 BoxCentre(size_t link, size_t box = 0) {
    // Boxes are in the text's local space, so the centre goes through the transform before it can
    // be clicked. The at() calls throw on a missing link or box instead of reading past the end.
    const engine::Rect r = text->hrefInfos().at(link).boxes.at(box);
    const engine::Vector3 w = go->transform()->TransformPoint({r.center().x, r.center().y, 0});
    return {w.x, w.y};
  }
  engine::GameObject* go = nullptr;
  EmojiText* text = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(EmojiTextTest, TheOutputTextDropsLinkTagsAndNotesEachLinksVertices) {
  struct Case {
    const char* text;
    const char* output;
    std::vector<std::vector<std::string>> links;  // name, newStart, newEnd
  } cases[] = {
      {"", "", {}},
      {"Hello <a href=7>shop</a>!", "Hello shop!", {{"7", "24", "40"}}},
      {"<a href=a>x</a><a href=b>yz</a> <a href=c d>no</a>", "xyz <a href=c d>no</a>", {{"a", "0", "4"}, {"b", "4", "12"}}},
      {"<b>A</b>\n<a href=q><color=red>B</color></a>", "<b>A</b>\n<color=red>B</color>", {{"q", "4", "8"}}},
      {"<a href=x>open", "<a href=x>open", {}},
  };
  // Ranges count four vertices per visible character, with the end exclusive. In "Hello shop!" six
  // characters come before the label, so it runs from 6 * 4 = 24 to 10 * 4 = 40. Style tags and
  // the line break add nothing, which is why B starts at 4. A target with a space in it or a tag
  // that is never closed stays as plain text.
  for (const Case& c : cases) {
    text->set_text(c.text);
    EXPECT_EQ(text->outputText(), c.output) << c.text;
    std::vector<std::vector<std::string>> links;
    for (const auto& h : text->hrefInfos())
      links.push_back({h.name, std::to_string(h.newStartIndex), std::to_string(h.newEndIndex)});
    EXPECT_EQ(links, c.links) << c.text;
  }
  text->set_text("Hello <a href=7>shop</a>!");
  // No style tags stand before or inside this label, so the plain range equals the new one.
  EXPECT_EQ(text->hrefInfos()[0].startIndex, 24);
  EXPECT_EQ(text->hrefInfos()[0].endIndex, 40);
}

TEST_F(EmojiTextTest, KnownEmojiTagsBecomePlaceholdersAndUnknownOnesStayText) {
  Build("a[#12 40]b[#12]c[#99]");
  // The number after the key sets the size of that one emoji. Without it defaultSize applies,
  // which is 64 until a test changes it.
  EXPECT_EQ(text->laidOutText(), "a<quad material=1 size=40 />b<quad material=1 size=64 />c[#99]");
  // Two emoji quads, then a, b, c and the five characters of [#99].
  EXPECT_EQ(text->mesh().currentVertCount(), 4 * (2 + 3 + 5));
  text->defaultSize = 30;
  // defaultSize is a plain field and writing it notifies nobody, so the text has to be marked
  // dirty before Rebuild.
  text->SetVerticesDirty();
  text->Rebuild();
  EXPECT_EQ(text->laidOutText(), "a<quad material=1 size=40 />b<quad material=1 size=30 />c[#99]");

  text->set_supportRichText(false);
  text->Rebuild();
  EXPECT_EQ(text->laidOutText(), "a[#12 40]b[#12]c[#99]");
  // With rich text off the tags are ordinary characters: 3 letters, 8 for the sized tag including
  // its space, and 5 for each of the two short tags make 21 quads.
  EXPECT_EQ(text->mesh().currentVertCount(), 4 * 21);
  // A zero uv1 marks a vertex as an ordinary glyph, so no vertex may carry atlas coordinates here.
  for (const engine::UIVertex& v : text->mesh().vertices()) EXPECT_EQ(v.uv1, engine::Vector4());
}

TEST_F(EmojiTextTest, EmojiQuadsLeadTheMeshLastFirstWithTheirInsetCells) {
  Build("[#12]ab[#7]c");
  const auto& v = text->mesh().vertices();
  ASSERT_EQ(v.size(), 4u * 5);
  // Quad 0 is the heart (the second emoji), quad 1 the smile; then the glyphs a, b, c.
  const float h = 0.125f / 64 * 0.5f;
  // Each cell is pulled in on every side by half of 1/64 of its own size. The heart's cell starts
  // at 0 and is 0.125 wide, so it runs from h to 0.125 - h.
  EXPECT_EQ(v[0].uv1, engine::Vector4(0 + h, 0 + h, 0, 0));
  EXPECT_EQ(v[2].uv1, engine::Vector4(0.125f - h, 0.125f - h, 0, 0));
  const float d = 0.00048828125f;
  EXPECT_FLOAT_EQ(0.0625f / 64 * 0.5f, d);
  EXPECT_EQ(v[4].uv1, engine::Vector4(0.5f + d, 0.25f + d, 0, 0));
  EXPECT_EQ(v[5].uv1, engine::Vector4(0.5f + 0.0625f - d, 0.25f + d, 0, 0));
  EXPECT_EQ(v[6].uv1, engine::Vector4(0.5f + 0.0625f - d, 0.25f + 0.0625f - d, 0, 0));
  EXPECT_EQ(v[7].uv1, engine::Vector4(0.5f + d, 0.25f + 0.0625f - d, 0, 0));
  // Slot 0 is the quad's bottom-left corner, slot 2 its top-right one; the smile stands left of the heart.
  EXPECT_LT(v[4].position.x, v[6].position.x);
  EXPECT_LT(v[4].position.y, v[6].position.y);
  // Mesh order and reading order differ: the smile comes second in the mesh but stands first in
  // the line.
  EXPECT_LT(v[4].position.x, v[0].position.x);
  for (size_t i = 8; i < v.size(); ++i) EXPECT_EQ(v[i].uv1, engine::Vector4());
  // The width must come from the laid-out mesh, since 20 is merely the font size that is returned
  // when there is no mesh.
  EXPECT_GT(text->GetTextWidth(), 20);
}

TEST_F(EmojiTextTest, ClicksReportTheFirstLinkWhoseBoxHoldsThePointOrNothing) {
  text->set_lineSpacing(0.3f);  // the second line's glyphs reach up into the first line's
  Build("<a href=A>MMMM</a>\n<a href=B>MMMM</a>");
  ASSERT_EQ(text->hrefInfos().size(), 2u);
  const engine::Rect a = text->hrefInfos()[0].boxes.at(0), b = text->hrefInfos()[1].boxes.at(0);
  // These two checks guard the setup. If the font or spacing left the lines apart, the point
  // chosen below would not lie in both boxes.
  ASSERT_GT(a.yMin(), b.yMin());
  ASSERT_LT(a.yMin(), b.yMax());  // they overlap
  // Halfway between the bottom of A and the top of B lies in both boxes, and A must win because
  // its link comes first in the list.
  const engine::Vector3 overlap = go->transform()->TransformPoint({a.center().x, (a.yMin() + b.yMax()) / 2, 0});
  ClickAt(overlap.x, overlap.y);
  const engine::Vector3 onlyB = go->transform()->TransformPoint({b.center().x, b.yMin() + 1, 0});
  ClickAt(onlyB.x, onlyB.y);
  const engine::Vector3 outside = go->transform()->TransformPoint({140, -50, 0});
  ClickAt(outside.x, outside.y);
  EXPECT_EQ(clicks, (std::vector<std::string>{"A", "B", "<none>"}));
  // The recorded clicks are compared before the callback is cleared; afterwards a click on a link
  // must leave the count at 3.
  text->ClearHrefClick();
  const Vector2 p = BoxCentre(0);
  ClickAt(p.x, p.y);
  EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(EmojiTextTest, ALinkAfterAnEmojiIsBoxedOverItsOwnLabel) {
  Build("[#12]xx <a href=9>go</a>");
  ASSERT_EQ(text->hrefInfos().size(), 1u);
  EXPECT_EQ(text->hrefInfos()[0].newStartIndex, 4 * 3);  // x, x and the space: the tag makes no glyph
  ASSERT_EQ(text->hrefInfos()[0].boxes.size(), 1u);
  // The box spans the last two glyph quads (g and o), which come after the emoji quad.
  const auto& v = text->mesh().vertices();
  const engine::Rect box = text->hrefInfos()[0].boxes[0];
  // The quads are emoji, x, x, space, g, o, so g starts at vertex 16 and o at 20. Slots 0 and 3
  // are a quad's left corners, slots 1 and 2 its right ones. The link's range starts at 12 and
  // leaves out the emoji quad, so the box has to be shifted by 4 vertices or it would cover the
  // space and g.
  EXPECT_FLOAT_EQ(box.xMin(), std::min(v[v.size() - 8].position.x, v[v.size() - 5].position.x));
  EXPECT_FLOAT_EQ(box.xMax(), std::max(v[v.size() - 3].position.x, v[v.size() - 2].position.x));
  const Vector2 p = BoxCentre(0);
  ClickAt(p.x, p.y);
  EXPECT_EQ(clicks, std::vector<std::string>{"9"});
}

TEST_F(EmojiTextTest, AMalformedTableLineOrARepeatedKeyLeavesTheOtherKeysUsable) {
  tolva::test::LogCapture log;
  text->emojiData = engine::MakeRef<engine::TextAsset>(
      "bad", std::string_view("h\n"
                              "a\t#1\t-\t0.1\t0.2\t0.3\n"
                              "short\t#2\t-\t0.1\n"
                              "nan\t#3\t-\tx\t0\t0.1\n"
                              "inf\t#4\t-\t0\tinf\t0.1\n"
                              "again\t#1\t-\t0.9\t0.9\t0.9\n"
                              "crlf\t#5\t-\t0.5\t0.5\t0.25\r\n"
                              "b\t#6\t-\t1e-1\t+0.5\t.25\textra"));
  Build("[#1][#2][#5][#6]");
  ASSERT_TRUE(text->emojiIndex());
  const auto& index = *text->emojiIndex();
  // Four lines are dropped: too few fields, a coordinate that is no number, an infinite one and a
  // repeated key. A Windows line end, an extra column, a leading plus sign and a missing last
  // newline are all accepted. The header is skipped without being counted.
  EXPECT_EQ(index.size(), 3u);  // #1, #5 and #6
  EXPECT_FLOAT_EQ(index.at("#1").x, 0.1f);  // the first line of a repeated key wins
  EXPECT_FLOAT_EQ(index.at("#5").size, 0.25f);
  EXPECT_FLOAT_EQ(index.at("#6").y, 0.5f);
  EXPECT_EQ(text->laidOutText(), "<quad material=1 size=64 />[#2]<quad material=1 size=64 /><quad material=1 size=64 />");
  EXPECT_TRUE(log.Contains("4 line(s) of the emoji table bad"));
  // A table swapped later is not seen: the index is built once.
  text->emojiData = engine::MakeRef<engine::TextAsset>("other", std::string_view(kTable));
  // The key #12 is in the new table but not in the index built from the old one, so its tag stays
  // text.
  Build("[#12]");
  EXPECT_EQ(text->laidOutText(), "[#12]");
}

TEST_F(EmojiTextTest, WithoutATableThereIsNoMeshAndTheSizeIsTheFontSize) {
  // Nothing has been built yet, so both measures fall back to the font size of 20.
  EXPECT_FLOAT_EQ(text->GetTextWidth(), 20);
  EXPECT_FLOAT_EQ(text->GetTextHeight(), 20);
  text->emojiData = nullptr;
  Build("some text");
  EXPECT_EQ(text->mesh().currentVertCount(), 0);
  EXPECT_FLOAT_EQ(text->GetTextWidth(), 20);
  // Style and link tags go, and so do the line break, tab and carriage return between them.
  EXPECT_EQ(EmojiText::ReplaceRichText("<color=#fff>a</color><a href=x>b</a>\n<b>c</b>\t<i>d</i>\r<color=>"),
            "abcd<color=>");  // the colour pattern needs one character before its '>'
}

}  // namespace
