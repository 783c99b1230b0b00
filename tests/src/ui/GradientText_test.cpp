/*
 * Checks two mesh effects that colour vertices by their position, and the colour helpers for
 * parsing and byte conversion. An image or text builds its mesh on Rebuild and the effect on the
 * same object then recolours it, so colours and component settings must be in place before that
 * call. One test also hands a mesh straight to the effect to reach a height that a plain quad
 * lacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "src/ui/GradientTextH.h"
#include "src/ui/GradientTextV.h"
#include "src/ui/UIColors.h"
#include "tests/engine/ui/UITestKit.h"

namespace {

using engine::Color32;

class GradientTextTest : public tolva::test::UIWorldTest {
 protected:
  // An image stands in for the text: its quad has the rectangle's corners.
  engine::Image* Quad(engine::Vector2 size, engine::Vector2 pivot) {
    engine::GameObject* go = Child("G", {0, 0}, size);
    // The pivot decides where local x and y begin. With a width of 100 and a pivot of -1, x runs
    // from 100 to 200.
    go->GetComponent<engine::RectTransform>()->set_pivot(pivot);
    return go->AddComponent<engine::Image>();
  }
};

TEST_F(GradientTextTest, AVerticalGradientRunsFromBottomToTopWithTruncatedMidpoints) {
  engine::Image* img = Quad({100, 100}, {0.5f, 0.5f});
  auto* g = img->gameObject()->AddComponent<GradientTextV>();
  img->Rebuild();
  const auto& v = img->mesh().vertices();  // bottom-left, top-left, top-right, bottom-right
  EXPECT_EQ(v[0].color, Color32(0, 0, 0, 255));
  EXPECT_EQ(v[1].color, Color32(255, 255, 255, 255));
  // A vertex halfway up: one more quad whose corners sit at the middle height.
  engine::VertexHelper vh;
  for (float y : {-50.0f, 0.0f, 50.0f}) vh.AddVert({0, y, 0}, {}, {});
  vh.AddTriangle(0, 1, 2);
  // Heights run from -50 to 50, so the middle vertex gets half of 255. That is 127.5, and the
  // fraction is cut off to give 127.
  g->ModifyMesh(vh);
  engine::UIVertex mid;
  vh.PopulateUIVertex(mid, 1);
  EXPECT_EQ(mid.color, Color32(127, 127, 127, 255));
}

TEST_F(GradientTextTest, AHorizontalGradientMeasuresFromZeroSoThePositiveLeftEdgeIsNotPureLeft) {
  engine::Image* img = Quad({100, 20}, {-1, 0.5f});  // x from 100 to 200
  auto* g = img->gameObject()->AddComponent<GradientTextH>();
  g->leftColor = {0, 0, 0, 255};
  g->rightColor = {200, 100, 0, 255};
  img->Rebuild();
  const auto& v = img->mesh().vertices();  // a triangle stream now: six per quad
  // The effect rewrites the quad's four shared corners as two separate triangles, so indices into
  // the old layout no longer hold.
  ASSERT_EQ(v.size(), 6u);
  for (const engine::UIVertex& x : v) {
    // The share of the right colour is x divided by the right edge of 200. At x = 100 it is
    // already one half, giving (100, 50, 0) and not the left colour.
    const Color32 want = x.position.x > 150 ? Color32(200, 100, 0, 255) : Color32(100, 50, 0, 255);
    EXPECT_EQ(x.color, want) << x.position.x;
  }
}

TEST_F(GradientTextTest, SetColorParsesPresentStringsAndAlphaFollowsTheText) {
  engine::GameObject* go = Child("T", {0, 0}, {100, 20});
  auto* text = go->AddComponent<engine::Text>();
  text->set_color({1, 1, 1, 0.5f});
  auto* h = go->AddComponent<GradientTextH>();
  h->SetColor(std::string("#ff000080"), std::nullopt);
  EXPECT_EQ(h->leftColor, Color32(255, 0, 0, 128));
  EXPECT_EQ(h->rightColor, Color32(0, 0, 0, 255));  // absent: unchanged
  // A string that is present but cannot be parsed stores clear black; only an absent one leaves
  // the colour alone.
  h->SetColor(std::nullopt, std::string("not a colour"));
  EXPECT_EQ(h->rightColor, Color32(0, 0, 0, 0));
  h->SetColor(std::string("teal"), std::string("#0F0"));
  EXPECT_EQ(h->leftColor, Color32(0, 128, 128, 255));
  EXPECT_EQ(h->rightColor, Color32(0, 255, 0, 255));

  // animationAlpha is read when the effect is enabled.
  h->animationAlpha = true;
  // The component was enabled when it was added, before the flag was set, so it is switched off
  // and on again.
  h->set_enabled(false);
  h->set_enabled(true);
  auto* v = go->AddComponent<GradientTextV>();
  v->animationAlpha = true;
  v->set_enabled(false);
  v->set_enabled(true);
  text->set_text("Ab");
  text->Rebuild();
  // The text's alpha of 0.5 is 127.5 in bytes and is cut to 127, unlike ToBytes, which rounds it
  // to 128.
  EXPECT_EQ(h->leftColor.a, 127);
  EXPECT_EQ(h->rightColor.a, 127);
  EXPECT_EQ(v->topColor.a, 127);
  EXPECT_EQ(v->bottomColor.a, 127);
}

TEST(UIColors, BytesRoundTiesToEvenAndClamp) {
  // Here 127.5 lies between two bytes and goes to the even one, 128, while 126.5 below goes to
  // 126. Values outside 0 to 1 are clamped before they can wrap.
  EXPECT_EQ(UIColors::ToBytes({0.5f, 1.5f, -1, 127.5f / 255}), Color32(128, 255, 0, 128));
  EXPECT_EQ(UIColors::ToBytes({126.5f / 255, 0, 0, 1}).r, 126);
  EXPECT_FLOAT_EQ(UIColors::ToFloats({255, 0, 51, 0}).b, 0.2f);
}

TEST(UIColors, ColourStringsAreHexOrNamesInAnyCase) {
  struct Case {
    const char* text;
    bool ok;
    Color32 bytes;
  };
  // Short forms double each digit, so f80 becomes ff, 88, 00, or 255, 136, 0. Alpha is 255 when it
  // is left out, and five digits match no accepted length.
  const Case cases[] = {
      {"#f80", true, {255, 136, 0, 255}},     {"#F808", true, {255, 136, 0, 136}},
      {"#12345678", true, {18, 52, 86, 120}}, {"red", true, {255, 0, 0, 255}},
      {"DarkBlue", true, {0, 0, 160, 255}},   {"GREY", true, {128, 128, 128, 255}},
      {"#12345", false, {}},                  {"#gg0000", false, {}},
      {"reds", false, {}},                    {"", false, {}},
  };
  for (const Case& c : cases) {
    engine::Color out = engine::Color::clear();
    EXPECT_EQ(UIColors::TryParseHtmlString(c.text, out), c.ok) << c.text;
    // The output is compared only after a successful parse; nothing is required of it on failure.
    if (c.ok) {
      EXPECT_EQ(UIColors::ToBytes(out), c.bytes) << c.text;
    }
  }
}

}  // namespace
