// The toolkit on the screen: a dialog of panel, Chinese and Latin texts,
// buttons, a progress bar and an image drawn over the cameras, and clicks
// reaching the topmost object through the event system.
#include "engine/toolkit/ToolkitStage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/app/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/toolkit/GButton.h"
#include "engine/toolkit/GGraph.h"
#include "engine/toolkit/GLoader.h"
#include "engine/toolkit/GProgressBar.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/GTextField.h"
#include "engine/ui/ButtonClickedEvent.h"
#include "engine/world/World.h"
#include "tests/support/GoldenImage.h"

namespace engine {
namespace {

// A loader shown a texture made in memory.
class MemoryLoader : public GLoader {
 public:
  Ref<Texture2D> image;

 protected:
  void LoadExternal() override { onExternalLoadSuccess(MakeRef<ToolkitTexture>(image)); }
};

Ref<Texture2D> Gradient(int w, int h) {
  auto t = MakeRef<Texture2D>(w, h, "gradient");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, {x / float(w), y / float(h), 0.5f, 1});
  return t;
}

Color32 At(const Texture2D& t, int x, int yFromTop) { return Color32::From(t.GetPixel(x, t.height() - 1 - yFromTop)); }

class ToolkitStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render = RenderSystem::Of(&world);
    ASSERT_TRUE(render->UseHeadless(240, 160));
    root = GRoot::inst();
  }
  template <class T>
  T* Add(float x, float y, float w, float h) {
    Ref<T> o = MakeRef<T>();
    o->SetXY(x, y);
    o->SetSize(w, h);
    root->AddChild(o.raw());
    return o.raw();
  }
  // A left click at toolkit pixel (x, y): y down, as the window's pixels are.
  void Click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    world.input().Feed(e);
    e.type = SDL_MOUSEBUTTONUP;
    world.input().Feed(e);
    world.Step();
  }

  World world;
  RenderSystem* render = nullptr;
  GRoot* root = nullptr;
};

TEST_F(ToolkitStageTest, ADialogWithChineseAndLatinTextMatchesItsGolden) {
  auto* backdrop = Add<GGraph>(0, 0, 240, 160);
  backdrop->color = {0.1f, 0.1f, 0.2f, 1};
  auto* image = Add<MemoryLoader>(8, 8, 48, 32);
  image->image = Gradient(16, 16);
  image->set_url("memory:gradient");
  auto* panel = Add<GGraph>(20, 30, 200, 110);
  panel->color = {0.95f, 0.95f, 0.9f, 1};
  auto* title = Add<GTextField>(20, 36, 200, 0);
  title->set_text("公告 Notice");
  title->set_fontSize(18);
  title->set_align(1);
  title->set_color({0.1f, 0.1f, 0.1f, 1});
  auto* message = Add<GTextField>(30, 62, 180, 0);
  message->set_text("更新 2.5 MB, ok?");
  message->set_fontSize(14);
  message->set_color({0.2f, 0.2f, 0.2f, 1});
  auto* bar = Add<GProgressBar>(30, 86, 180, 8);
  bar->value = 60;
  auto* ok = Add<GButton>(40, 104, 70, 26);
  ok->set_title("确定");
  auto* quit = Add<GButton>(130, 104, 70, 26);
  quit->set_title("Quit");
  quit->color = {0.7f, 0.2f, 0.2f, 1};

  world.Step();
  Ref<Texture2D> shot = render->CaptureScreen();
  ASSERT_TRUE(shot);
  // The parts where they were put, then the whole picture.
  EXPECT_EQ(At(*shot, 2, 2), Color32(26, 26, 51));                   // backdrop
  EXPECT_EQ(At(*shot, 25, 50), Color32(242, 242, 230));              // panel
  EXPECT_EQ(At(*shot, 31, 90), Color32(77, 204, 102));               // bar filled at 60%
  EXPECT_EQ(At(*shot, 200, 90), Color32(38, 38, 38));                // bar empty
  EXPECT_EQ(At(*shot, 42, 106), Color32(51, 115, 217));              // a button
  EXPECT_TRUE(tolva::test::MatchesGolden(*shot, "toolkit_dialog", 8));
}

TEST_F(ToolkitStageTest, TheTopmostObjectUnderThePointerGetsTheClick) {
  int under = 0, over = 0, button = 0;
  auto* low = Add<GGraph>(0, 0, 100, 100);
  low->onClick().AddListener([&] { ++under; });
  auto* high = Add<GGraph>(50, 50, 100, 100);
  high->onClick().AddListener([&] { ++over; });
  auto* b = Add<GButton>(200, 10, 30, 20);
  b->onClick().AddListener([&] { ++button; });
  auto* label = Add<GTextField>(200, 10, 30, 20);  // a label over the button lets clicks through
  label->set_text("x");

  Click(60, 60);  // both cover it: the later one
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  Click(10, 10);
  EXPECT_EQ(under, 1);
  Click(215, 20);
  EXPECT_EQ(button, 1);
  high->set_visible(false);  // hidden objects take no clicks
  Click(60, 60);
  EXPECT_EQ(under, 2);
  EXPECT_EQ(over, 1);
  Click(235, 150);  // nothing there
  EXPECT_EQ(under + over + button, 4);
}

TEST_F(ToolkitStageTest, AReleaseOffThePressedObjectIsNoClick) {
  int clicks = 0;
  auto* b = Add<GButton>(10, 10, 40, 20);
  b->onClick().AddListener([&] { ++clicks; });
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 20;
  e.button.y = 20;
  world.input().Feed(e);
  world.Step();
  EXPECT_TRUE(b->pressed);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.x = 150;
  world.input().Feed(e);
  world.Step();
  EXPECT_FALSE(b->pressed);
  EXPECT_EQ(clicks, 0);
}

TEST(GProgressBar, FractionIsClampedAndSafeForEveryMax) {
  GProgressBar bar;
  struct Case {
    double value, max, fraction;
  };
  for (Case c : {Case{50, 100, 0.5}, Case{150, 100, 1}, Case{-3, 100, 0}, Case{5, 0, 0}, Case{5, -1, 0},
                 Case{NAN, 100, 0}, Case{5, NAN, 0}}) {
    bar.value = c.value;
    bar.max = c.max;
    EXPECT_DOUBLE_EQ(bar.fraction(), c.fraction) << c.value << "/" << c.max;
  }
}

}  // namespace
}  // namespace engine
