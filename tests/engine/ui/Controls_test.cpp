// Toggle, slider, scroll view and input field driven through window events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UITestKit.h"

namespace engine {
namespace {

class ControlsTest : public tolva::test::UIWorldTest {
 protected:
  // The middle of the window, where a child placed at (0, 0) has its centre.
  const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
};

TEST_F(ControlsTest, AToggleFlipsOnClickAndShowsItsCheckMark) {
  GameObject* go = Child("Toggle", {0, 0}, {40, 40});
  go->AddComponent<Image>();
  auto* toggle = go->AddComponent<Toggle>();
  auto* check = Child(go, "Check", {0, 0}, {20, 20})->AddComponent<Image>();
  // The check mark lies where the clicks land, so it is taken out of raycasts and leaves them to
  // the toggle's own image.
  check->set_raycastTarget(false);
  toggle->set_graphic(check);
  std::vector<bool> seen;
  toggle->onValueChanged().AddListener([&](bool v) { seen.push_back(v); });
  ClickAt(cx, cy);
  // A new toggle starts on, so the first click turns it off.
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->enabled());
  ClickAt(cx, cy);
  toggle->set_isOn(true);  // no change, no event
  toggle->SetIsOnWithoutNotify(false);
  // The two clicks are all that was reported. The silent change still hides the check mark.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_FALSE(check->enabled());
}

TEST_F(ControlsTest, ASliderTakesItsValueFromThePointerAndMovesItsFillAndHandle) {
  GameObject* go = Child("Slider", {0, 0}, {200, 20});
  go->AddComponent<Image>();
  auto* slider = go->AddComponent<Slider>();
  RectTransform* fill = Child(go, "Fill", {0, 0}, {0, 0})->GetComponent<RectTransform>();
  slider->set_fillRect(fill);
  slider->set_minValue(0);
  slider->set_maxValue(10);
  slider->set_wholeNumbers(true);
  std::vector<float> seen;
  slider->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
  // The slider is 200 wide around cx, so this is 150 from its left end: 150 / 200 * 10 = 7.5.
  ClickAt(cx + 50, cy);  // three quarters along
  EXPECT_FLOAT_EQ(slider->value(), 8);  // 7.5 rounded to even
  // The fill's right anchor follows the rounded value, 8 / 10, not the pointer.
  EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.8f);
  slider->set_value(42);  // clamped
  EXPECT_FLOAT_EQ(slider->value(), 10);
  // Listeners get the clamped 10, not the 42 that was asked for.
  EXPECT_EQ(seen, (std::vector<float>{8, 10}));
}

class ScrollViewTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    GameObject* view = Child("View", {0, 0}, {100, 100});
    view->AddComponent<Image>();
    scroll = view->AddComponent<ScrollRect>();
    GameObject* c = Child(view, "Content", {0, 0}, {100, 400});
    content = c->GetComponent<RectTransform>();
    // Anchors and pivot at the view's top-left make the anchored y the distance scrolled: 0 at the
    // top and 400 - 100 = 300 at the bottom.
    content->set_anchorMin({0, 1});
    content->set_anchorMax({0, 1});
    content->set_pivot({0, 1});
    content->set_anchoredPosition({0, 0});
    scroll->set_content(content);
    scroll->set_horizontal(false);
    scroll->set_movementType(ScrollRect::MovementType::Clamped);
    scroll->set_scrollSensitivity(10);
    // The vertical position is recorded as a fraction, 1 at the top and 0 at the bottom.
    scroll->onValueChanged().AddListener([this](Vector2 v) { values.push_back(v.y); });
  }
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  std::vector<float> values;
};

TEST_F(ScrollViewTest, TheWheelScrollsTheContentWithinItsBounds) {
  world.Step();
  ASSERT_EQ(values, std::vector<float>{1});  // at the top
  // The pointer has to be over the view for the wheel to reach it.
  Motion(static_cast<int>(cx), static_cast<int>(cy));
  Wheel(-3);  // towards the user: further down the list
  world.Step();
  // Three notches at a sensitivity of 10 make 30 pixels.
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 30);
  EXPECT_NEAR(values.back(), 1 - 30.0f / 300, 1e-4f);
  Wheel(5);  // back up, past the top: clamped
  world.Step();
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
  // The content moves at once, but the event is looked for after the next step.
  scroll->set_verticalNormalizedPosition(0);  // the bottom
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300);
  world.Step();
  EXPECT_NEAR(values.back(), 0, 1e-4f);
  const size_t before = values.size();
  world.Step();  // nothing moved: no event
  EXPECT_EQ(values.size(), before);
}

TEST_F(ScrollViewTest, DraggingMovesTheContentWithThePointer) {
  // Keeps the content from gliding on after the release, so the end position is exact.
  scroll->set_inertia(false);
  const int x = static_cast<int>(cx), y = static_cast<int>(cy);
  Motion(x, y);
  Button(SDL_MOUSEBUTTONDOWN, x, y);
  world.Step();
  for (int i = 1; i <= 4; ++i) {
    // Window y runs down and the content's y runs up, so moving the pointer up by 40 in all raises
    // the content's y by 40. Stepping after each move makes it a drag over several frames.
    Motion(x, y - 10 * i);  // up the window
    world.Step();
  }
  Button(SDL_MOUSEBUTTONUP, x, y - 40);
  world.Step();
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 40);
  EXPECT_FALSE(scroll->dragging());
}

TEST_F(ControlsTest, AnInputFieldTakesTypedTextUpToItsLimit) {
  GameObject* go = Child("Input", {0, 0}, {200, 30});
  go->AddComponent<Image>();
  auto* field = go->AddComponent<InputField>();
  auto* shown = Child(go, "Text", {0, 0}, {200, 30})->AddComponent<Text>();
  shown->set_raycastTarget(false);
  field->set_textComponent(shown);
  // The limit counts UTF-16 units, so a Chinese character here takes one and the emoji two.
  field->set_characterLimit(5);
  std::vector<std::string> seen;
  field->onValueChanged().AddListener([&](const std::string& s) { seen.push_back(s); });
  std::string ended;
  field->onEndEdit().AddListener([&](const std::string& s) { ended = s; });

  Type("ignored");  // not focused yet
  world.Step();
  ClickAt(cx, cy);
  EXPECT_TRUE(field->isFocused());
  Type("ab");
  world.Step();
  Type("你好😀");  // the emoji would take two units past the limit of five
  world.Step();
  // Four units are used and the one left cannot hold the emoji, which is dropped whole and not
  // split.
  EXPECT_EQ(field->text(), "ab你好");
  EXPECT_EQ(shown->text(), "ab你好");
  // Backspace takes off a whole character, although this one is three bytes long in UTF-8.
  Key(SDLK_BACKSPACE);
  world.Step();
  EXPECT_EQ(field->text(), "ab你");
  // Return ends the edit: the final text goes to onEndEdit and the focus is given up, with no
  // further value change.
  Key(SDLK_RETURN);
  world.Step();
  EXPECT_EQ(ended, "ab你");
  EXPECT_FALSE(field->isFocused());
  // One event for each accepted change, carrying the text after the limit was applied; what was
  // typed before the focus left no trace.
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "ab你好", "ab你"}));
}

}  // namespace
}  // namespace engine
