// The sample game's widget screen: its template from the sample's content,
// filled by the sample's own script, drawn headless and used through window
// events (a link click, the wheel, a drag, typing).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "src/ui/ComVerticalScrollList.h"
#include "src/ui/VerticalScrollList.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GoldenImage.h"

namespace {

using engine::GameObject;
using engine::Ref;

const std::string kSampleAssets = std::string(TOLVA_SOURCE_DIR) + "/content/sample/Assets/AssetsPackage/";

// Reports an unreadable or empty file by its path but still returns, because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::string ReadSampleFile(const std::string& path) {
  std::string text = tolva::test::ReadFile(kSampleAssets + path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

// Builds the whole screen anew for each test: event system, headless renderer of 450 x 800,
// template, script, then a few frames so that the list has its items. The tests then act through
// window events alone and read the result from the scene.
class WidgetScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    render_ = engine::RenderSystem::Of(&world_);
    ASSERT_TRUE(render_->UseHeadless(450, 800));
    root_ = engine::SceneLoader::InstantiateTemplate(ReadSampleFile("UI/Prefab/WidgetScreen.prefab"), nullptr,
                                                     "WidgetScreen.prefab");
    ASSERT_TRUE(root_);
    LuaCallResult loaded = env_.DoString(ReadSampleFile("Lua/WidgetScreen.lua"), "WidgetScreen.lua");
    ASSERT_TRUE(loaded.ok) << loaded.error.Text();
    // Has to be set before the chunk below runs, which finds the screen by this global name.
    ASSERT_TRUE(env_.SetGlobal("root", engine::Value(Ref<engine::Object>(root_.raw()))));
    // The game's own toolkit scene under the screen, as the sample has it.
    LuaCallResult scene = env_.DoString(
        "local back = engine.GGraph()\n"
        "back:SetSize(engine.Screen.width, engine.Screen.height)\n"
        "engine.GRoot.inst:AddChild(back)\n"
        "GameMain = {scene = {background = back}}");
    ASSERT_TRUE(scene.ok) << scene.error.Text();
    LuaCallResult built = env_.DoString("WidgetScreen.Build(root)");
    ASSERT_TRUE(built.ok) << built.error.Text();
    world_.StepFrames(3);
    // Both this pointer and content_ are plain pointers into objects of the screen; they hold no
    // ownership and are good only while the screen lives.
    list_ = root_->transform()->Find("Canvas/List")->gameObject()->GetComponent<ComVerticalScrollList>()->GetList().get();
    content_ = list_->content();
  }
  // Window pixels: y down from the top.
  void Feed(SDL_Event e) { world_.input().Feed(e); }
  void Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Feed(e);
  }
  void Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    Feed(e);
  }
  // Moves first so that the pointer is at the target, then feeds press and release together. One
  // Step handles both with no motion between them, which makes it a click and not a drag.
  void Click(int x, int y) {
    Move(x, y);
    Button(SDL_MOUSEBUTTONDOWN, x, y);
    Button(SDL_MOUSEBUTTONUP, x, y);
    world_.Step();
  }
  std::string Text(const std::string& path) {
    return root_->transform()->Find(path)->gameObject()->GetComponent<engine::Text>()->text();
  }

  // Declared first, so it is built before the script environment and the screen reference and
  // destroyed after them.
  engine::World world_;
  engine::RenderSystem* render_ = nullptr;
  Ref<GameObject> root_;
  LuaEnv env_;
  VerticalScrollList* list_ = nullptr;
  engine::RectTransform* content_ = nullptr;
};

TEST_F(WidgetScreenTest, MatchesItsGolden) {
  EXPECT_EQ(list_->ItemCount(), 1000);
  EXPECT_LT(content_->transform()->childCount(), 15) << "only the visible entries have items";
  Ref<engine::Texture2D> shot = render_->CaptureScreen();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(tolva::test::MatchesGolden(*shot, "sample_widget_screen", 8));
}

TEST_F(WidgetScreenTest, TheWheelAndDraggingScrollTheList) {
  // The wheel event below carries no position, so the pointer has to be over the list beforehand.
  Move(225, 600);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -3;  // towards the user: further down the list
  Feed(wheel);
  world_.StepFrames(2);
  const float afterWheel = content_->anchoredPosition().y;
  EXPECT_GT(afterWheel, 50);
  EXPECT_GT(list_->lastStartIndex(), 0);

  Button(SDL_MOUSEBUTTONDOWN, 225, 700);
  world_.Step();
  // Eleven moves of 20 pixels, from 700 down to 480, with a frame after each so that the drag is
  // seen as a motion and not as one jump. The check below asks for a little over 150 of the 220
  // pixels and so does not pin the exact distance.
  for (int y = 680; y >= 480; y -= 20) {
    Move(225, y);
    world_.Step();
  }
  Button(SDL_MOUSEBUTTONUP, 225, 480);
  world_.StepFrames(2);
  EXPECT_GT(content_->anchoredPosition().y, afterWheel + 150) << "dragged up by 220 pixels";
  const int first = list_->lastStartIndex();
  // Indices count from 0 and labels from 1: with a first index of 3 this takes the cell at index
  // 4, whose label must say 5. It shows that a reused item was filled again for its new entry.
  ScrollListItem* top = list_->GetCellByIdx(first + 1);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>()->text(),
            "第 " + std::to_string(first + 2) + " 项 · entry " + std::to_string(first + 2));
}

TEST_F(WidgetScreenTest, TheLinkAnswersAClickAndTheInputKeepsEightBytes) {
  EXPECT_EQ(Text("Canvas/TopPanel/Clicked"), "点击链接试试");
  // The link label sits right of the middle of the emoji line.
  bool hit = false;
  // The link's exact place depends on the text layout, so up to 37 points are tried, 6 pixels
  // apart from 200 to 416, ending at the first hit.
  for (int x = 200; x < 420 && !hit; x += 6) {
    Click(x, 106);
    hit = Text("Canvas/TopPanel/Clicked") == "点击: 链接 shop";
  }
  EXPECT_TRUE(hit) << Text("Canvas/TopPanel/Clicked");
  // Comes after the hit on purpose: the message has to change from the link's to the one for no
  // link, which proves that this click was handled too.
  Click(20, 106);
  EXPECT_EQ(Text("Canvas/TopPanel/Clicked"), "点击: 没有链接");

  auto* input = root_->transform()->Find("Canvas/TopPanel/Input")->gameObject()->GetComponent<engine::InputField>();
  // The limit counts weights and not UTF-8 bytes: the text that is kept weighs 3 + 2 + 2 = 7
  // although it takes 9 bytes, and a third Chinese character would make 9.
  input->set_text("abc中文字");
  EXPECT_EQ(input->text(), "abc中文") << "3 + 2 x 2 weights, the next one would pass 8";
}

}  // namespace
