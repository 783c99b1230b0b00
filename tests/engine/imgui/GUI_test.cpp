// The immediate-mode GUI: presses and clicks from the world's input with no
// window, windows taking the pointer and moving by their drag handle, layout
// rows sharing their width, scroll views, the text cache, and drawing on a
// headless screen.
#include "engine/imgui/GUILayout.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/app/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

class GuiHost : public Behaviour {
 public:
  std::function<void()> gui;
  void OnGUI() override {
    if (gui) gui();
  }
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetResolution(400, 300);
    host = GameObject::Create("gui")->AddComponent<GuiHost>();
    GUIState::Current().set_recording(true);
  }
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    world.input().Feed(e);
  }
  void Wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    world.input().Feed(e);
  }
  // A click in one frame at window pixel (x, y).
  void Click(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    world.Step();
  }
  const GUIRecord* Find(const std::string& text) const {
    for (const GUIRecord& r : GUIState::Current().records())
      if (r.text == text) return &r;
    return nullptr;
  }

  World world;
  GuiHost* host = nullptr;
};

TEST_F(GuiTest, AButtonClicksWhenThePressAndTheReleaseAreOnItWithoutAnyWindowOrDevice) {
  int clicks = 0;
  host->gui = [&] { clicks += GUI::Button({10, 10, 100, 30}, "Press") ? 1 : 0; };
  world.Step();
  Click(20, 20);
  EXPECT_EQ(clicks, 1);
  world.StepFrames(3);
  EXPECT_EQ(clicks, 1);  // once per click

  // Pressed on it and released beside it, or the other way round: no click.
  Mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
  world.Step();
  Mouse(SDL_MOUSEMOTION, 200, 200);
  Mouse(SDL_MOUSEBUTTONUP, 200, 200);
  world.Step();
  Mouse(SDL_MOUSEBUTTONDOWN, 200, 200);
  world.Step();
  Mouse(SDL_MOUSEMOTION, 20, 20);
  Mouse(SDL_MOUSEBUTTONUP, 20, 20);
  world.Step();
  EXPECT_EQ(clicks, 1);

  // Across frames: pressed in one, released in a later one.
  Mouse(SDL_MOUSEBUTTONDOWN, 30, 25);
  world.Step();
  Mouse(SDL_MOUSEBUTTONUP, 30, 25);
  world.Step();
  EXPECT_EQ(clicks, 2);
}

TEST_F(GuiTest, AWindowTakesThePointerFromWhatLiesUnderItAndItsDragHandleMovesIt) {
  int under = 0, inside = 0;
  bool toggle = false;
  Rect window{50, 50, 200, 150};
  host->gui = [&] {
    under += GUI::Button({60, 120, 100, 30}, "Under") ? 1 : 0;
    window = GUI::Window(7, window, [&](int id) {
      EXPECT_EQ(id, 7);
      inside += GUI::Button({10, 30, 100, 30}, "Inside") ? 1 : 0;  // relative to the window
      toggle = GUI::Toggle({10, 100, 100, 30}, toggle, "Flag");
      GUI::DragWindow({0, 0, 10000, 20});
    }, "Tools");
  };
  world.StepFrames(2);
  Click(70, 90);  // the window's button, at (60, 80)..(160, 110) on the screen
  Click(70, 125);  // over both the window and the button under it
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(under, 0);
  Click(70, 160);
  EXPECT_TRUE(toggle);
  Click(70, 160);
  EXPECT_FALSE(toggle);

  // Dragged by its title strip: pressed, moved over two frames, released.
  Mouse(SDL_MOUSEMOTION, 100, 55);
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 55);
  world.Step();
  Mouse(SDL_MOUSEMOTION, 120, 75);
  world.Step();
  Mouse(SDL_MOUSEMOTION, 130, 95);
  world.Step();
  Mouse(SDL_MOUSEBUTTONUP, 130, 95);
  world.Step();
  EXPECT_EQ(window, (Rect{80, 90, 200, 150}));
  // The button moved with it.
  Click(90, 130);
  EXPECT_EQ(inside, 2);
}

TEST_F(GuiTest, ARowGivesItsStretchingEntryTheWidthTheOthersLeave) {
  bool flag = false;
  host->gui = [&] {
    GUILayout::Window(3, {0, 0, 300, 200}, [&](int) {
      GUILayout::BeginHorizontal();
      GUILayout::Button("Wide");
      flag = GUILayout::Toggle(flag, "Narrow", {GUILayout::ExpandWidth(false)});
      GUILayout::EndHorizontal();
    }, "Row");
  };
  world.StepFrames(2);
  const GUIRecord* wide = Find("Wide");
  const GUIRecord* narrow = Find("Narrow");
  ASSERT_TRUE(wide && narrow);
  const GUIStyle& window = GUI::skin().window;
  EXPECT_NEAR(narrow->rect.xMax() + GUI::skin().toggle.margin.right, 300 - window.padding.right, 0.5f);
  EXPECT_LE(wide->rect.xMax(), narrow->rect.x);
  EXPECT_GT(wide->rect.width, 150);
  EXPECT_NEAR(wide->rect.x, window.padding.left + GUI::skin().button.margin.left, 0.5f);
}

TEST_F(GuiTest, AScrollViewMeasuresItsContentScrollsByWheelAndDragAndClipsWhatLiesOutside) {
  Vector2 scroll;
  host->gui = [&] {
    GUILayout::Window(9, {0, 0, 300, 240}, [&](int) {
      scroll = GUILayout::BeginScrollView(scroll);
      for (int i = 0; i < 50; ++i) GUILayout::Label("line " + std::to_string(i));
      GUILayout::EndScrollView();
      GUILayout::Button("Below");
    }, "List");
  };
  world.StepFrames(2);
  const GUIRecord* first = Find("line 0");
  const GUIRecord* last = Find("line 49");
  ASSERT_TRUE(first && last);
  EXPECT_TRUE(first->visible);
  EXPECT_FALSE(last->visible);
  const GUIRecord* below = Find("Below");
  ASSERT_TRUE(below);
  EXPECT_LE(below->rect.yMax(), 240);  // the view left room for the button

  Mouse(SDL_MOUSEMOTION, 100, 100);
  Wheel(-2);  // towards the user: further down the list
  world.Step();
  EXPECT_EQ(scroll.y, 80);
  for (int i = 0; i < 20; ++i) Wheel(-100);
  world.Step();
  const float bottom = scroll.y;
  EXPECT_GT(bottom, 80);
  world.Step();
  ASSERT_TRUE(Find("line 49"));
  EXPECT_TRUE(Find("line 49")->visible);
  EXPECT_FALSE(Find("line 0")->visible);
  EXPECT_EQ(scroll.y, bottom);  // held at the end

  // A drag on the content moves it with the pointer.
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  world.Step();
  Mouse(SDL_MOUSEMOTION, 100, 130);
  world.Step();
  Mouse(SDL_MOUSEBUTTONUP, 100, 130);
  world.Step();
  EXPECT_EQ(scroll.y, bottom - 30);
}

TEST_F(GuiTest, AStableScreenLaysOutNoTextAfterItsFirstPass) {
  host->gui = [&] {
    for (int i = 0; i < 10; ++i) GUILayout::Label("entry " + std::to_string(i));
    GUI::Button({200, 10, 100, 30}, "按钮");
  };
  world.Step();
  const uint64_t layouts = GUIState::Current().textLayouts();
  EXPECT_GE(layouts, 11u);
  world.StepFrames(10);
  EXPECT_EQ(GUIState::Current().textLayouts(), layouts);
}

TEST_F(GuiTest, UnpairedEndsAndThrowingWindowFunctionsLeaveTheNextPassWhole) {
  tolva::test::LogCapture log;
  bool throwIt = true;
  int clicks = 0;
  host->gui = [&] {
    GUILayout::EndHorizontal();
    GUILayout::Window(1, {0, 0, 200, 200}, [&](int) {
      GUILayout::BeginHorizontal();
      if (throwIt) throw std::runtime_error("broken window");
      clicks += GUILayout::Button("Go") ? 1 : 0;
      GUILayout::EndHorizontal();
    }, "W");
  };
  world.Step();
  EXPECT_TRUE(log.Contains("EndHorizontal without BeginHorizontal"));
  EXPECT_TRUE(log.Contains("broken window"));
  throwIt = false;
  world.StepFrames(2);
  const GUIRecord* go = Find("Go");
  ASSERT_TRUE(go);
  Click(static_cast<int>(go->rect.x + 5), static_cast<int>(go->rect.y + 5));
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, ControlsAreDrawnOverTheCamerasOnAHeadlessScreen) {
  RenderSystem* render = RenderSystem::Of(&world);
  ASSERT_TRUE(render->UseHeadless(160, 100));
  GUIStyle panel;
  panel.normal.background = {0, 0, 1, 1};
  GUIStyle text;
  text.fontSize = 24;
  text.normal.textColor = Color::white();
  host->gui = [&] {
    GUI::Box({10, 10, 60, 40}, "", panel);
    GUI::Label({80, 10, 80, 60}, "Hi", text);
  };
  world.Step();
  Ref<Texture2D> shot = render->CaptureScreen();
  ASSERT_TRUE(shot);
  auto at = [&](int x, int yFromTop) { return Color32::From(shot->GetPixel(x, shot->height() - 1 - yFromTop)); };
  EXPECT_EQ(at(40, 30), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(at(5, 5), (Color32{0, 0, 0, 255}));
  int lit = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 80; x < 120; ++x) lit += at(x, y).r > 200 ? 1 : 0;
  EXPECT_GT(lit, 20);
}

TEST_F(GuiTest, TextTakesTheColourOfEachDrawAndKeepsTheColoursItWasDrawnIn) {
  RenderSystem* render = RenderSystem::Of(&world);
  ASSERT_TRUE(render->UseHeadless(160, 100));
  GUIStyle text;
  text.fontSize = 24;
  text.normal.textColor = Color::white();
  Color left = Color::red(), right = Color::green();
  host->gui = [&] {
    GUI::set_contentColor(left);
    GUI::Label({10, 10, 70, 60}, "Hi", text);
    GUI::set_contentColor(right);
    GUI::Label({90, 10, 70, 60}, "Hi", text);
  };
  // Pixels of the text on each half that are mostly red, and mostly green.
  struct Counts {
    int leftRed = 0, leftGreen = 0, rightRed = 0, rightGreen = 0;
  };
  auto frame = [&] {
    world.Step();
    Ref<Texture2D> shot = render->CaptureScreen();
    Counts n;
    if (!shot) return n;
    for (int y = 0; y < shot->height(); ++y)
      for (int x = 0; x < shot->width(); ++x) {
        const Color32 c = Color32::From(shot->GetPixel(x, y));
        const bool red = c.r > 150 && c.g < 60, green = c.g > 150 && c.r < 60;
        (x < 80 ? n.leftRed : n.rightRed) += red;
        (x < 80 ? n.leftGreen : n.rightGreen) += green;
      }
    return n;
  };
  // One text in two colours in one pass.
  Counts n = frame();
  EXPECT_GT(n.leftRed, 20);
  EXPECT_EQ(n.leftGreen, 0);
  EXPECT_GT(n.rightGreen, 20);
  EXPECT_EQ(n.rightRed, 0);
  // Colours that change between passes.
  std::swap(left, right);
  n = frame();
  EXPECT_GT(n.leftGreen, 20);
  EXPECT_EQ(n.leftRed, 0);
  EXPECT_GT(n.rightRed, 20);
  EXPECT_EQ(n.rightGreen, 0);
  // A third colour, then the first two again: nothing more is uploaded for those.
  left = right = Color::white();
  n = frame();
  EXPECT_EQ(n.leftRed + n.leftGreen + n.rightRed + n.rightGreen, 0);
  left = Color::red();
  right = Color::green();
  frame();
  const uint64_t uploads = render->device()->uploads();
  n = frame();
  EXPECT_EQ(render->device()->uploads(), uploads);
  EXPECT_GT(n.leftRed, 20);
  EXPECT_GT(n.rightGreen, 20);
}

}  // namespace
}  // namespace engine
