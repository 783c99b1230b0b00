/*
 * Takes a UIGray on a panel through one full cycle: record at the start, gray, gray again,
 * restore, then gray once more with a member destroyed. The subtree mixes images, a text, a
 * gradient and an outline, since these kinds do not all come back the same way. Float colours are
 * compared with a tolerance, the gradient's byte colours exactly.
 */
#include "src/ui/UIGray.h"

#include <gtest/gtest.h>

#include "src/ui/UIColors.h"
#include "tests/engine/ui/UITestKit.h"

namespace {

using engine::Color;

// The tolerance of 1e-5 absorbs float rounding and is far below one byte step (1/255 is about
// 0.0039).
void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f);
  EXPECT_NEAR(actual.g, expected.g, 1e-5f);
  EXPECT_NEAR(actual.b, expected.b, 1e-5f);
  EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

class UIGrayTest : public tolva::test::UIWorldTest {};

TEST_F(UIGrayTest, GraysASubtreeAndRestoresWhatItRecorded) {
  engine::GameObject* panel = Child("Panel", {0, 0}, {200, 200});
  auto* gray = panel->AddComponent<UIGray>();
  auto* img = Child(panel, "Img", {0, 0}, {20, 20})->AddComponent<engine::Image>();
  img->set_color({0.2f, 0.4f, 0.6f, 1});  // a tint is not restored: back means white
  engine::GameObject* label = Child(panel, "Label", {0, 0}, {100, 20});
  auto* text = label->AddComponent<engine::Text>();
  text->set_color({1, 0, 0, 0.5f});
  auto* grad = label->AddComponent<GradientTextV>();
  grad->topColor = {255, 0, 0, 255};
  auto* outline = label->AddComponent<engine::Outline>();
  outline->set_effectColor({0, 1, 0, 0.5f});
  engine::GameObject* hidden = Child(panel, "Hidden", {0, 0}, {10, 10});
  auto* hiddenImg = hidden->AddComponent<engine::Image>();
  hidden->SetActive(false);

  gray->SetGray(true);  // before the start: only the flag
  ExpectColor(text->color(), {1, 0, 0, 0.5f});
  world.Step();  // Start records, then applies the flag
  EXPECT_EQ(gray->recordedCount(), 5);  // two images (one inactive), a text, a gradient, an outline
  ExpectColor(img->color(), {0, 0, 0, 1});
  ExpectColor(hiddenImg->color(), {0, 0, 0, 1});
  // Pure red gives 1 x 0.222 in all three channels, and the alpha of 0.5 becomes 1.
  ExpectColor(text->color(), {0.222f, 0.222f, 0.222f, 1});
  EXPECT_EQ(grad->topColor, UIColors::ToBytes(UIGray::ConvertGray({1, 0, 0, 1})));
  // 0.222 x 255 = 56.61, so the byte is rounded to 57; cutting it off would give 56.
  EXPECT_EQ(grad->topColor, engine::Color32(57, 57, 57, 255));
  EXPECT_EQ(grad->bottomColor, engine::Color32(0, 0, 0, 255));
  ExpectColor(outline->effectColor(), {0.707f, 0.707f, 0.707f, 1});

  gray->SetGray(true);  // twice is once
  ExpectColor(text->color(), UIGray::ConvertGray({0.222f, 0.222f, 0.222f, 1}));
  gray->SetGray(false);
  ExpectColor(img->color(), {1, 1, 1, 1});
  ExpectColor(text->color(), {1, 0, 0, 0.5f});
  EXPECT_EQ(grad->topColor, engine::Color32(255, 0, 0, 255));
  ExpectColor(outline->effectColor(), {0, 1, 0, 0.5f});
  EXPECT_FALSE(gray->isGray);

  // Destroyed members are passed over.
  engine::Object::DestroyImmediate(label);
  // The label took its text, gradient and outline with it; the image must still turn gray, so dead
  // entries do not end the walk.
  gray->SetGray(true);
  ExpectColor(img->color(), {0, 0, 0, 1});
}

}  // namespace
