// The debug console: the persistent switch, the bounded log, collapse, clear,
// the close button, the red list of errors, the frame-rate measurement, a
// second console, a flood of messages in one frame, and a picture of the
// open console over the sample's scene.
#include "src/console/fpsPrint.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/assets/Texture2D.h"
#include "engine/imgui/GUIState.h"
#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/text/TextContext.h"
#include "engine/toolkit/GGraph.h"
#include "engine/toolkit/GLoader.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/GTextField.h"
#include "engine/toolkit/ToolkitTexture.h"
#include "engine/world/World.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color;
using engine::Debug;
using engine::GUIRecord;
using engine::GUIState;
using engine::LogType;
using engine::PlayerPrefs;

// The console puts this before each message in its log window. The red list shows messages without
// it, so only expectations about the log use it.
const std::string kSeparator = "\n" + std::string(60, '-') + "\n";

// Runs a console in a 450 by 800 world with drawing records switched on, so that tests can look up
// what the last pass drew and click on it. The preferences live in a temporary folder, which lets
// a test close and reopen them as a restart would.
class FpsPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Open(prefs.path());
    // Static, so it survives the world and would carry over from one test to the next unless it is
    // reset here and in TearDown.
    fpsPrint::debugMode = false;
    world = std::make_unique<engine::World>();
    // The rectangles expected below follow from this size: a margin of 10 on each side leaves 450
    // - 20 = 430 for the width.
    engine::Screen::SetResolution(450, 800);
    console = AddConsole();
    world->Step();  // its first frame
  }
  void TearDown() override {
    // The world and its console go first, while the preferences are still open.
    world.reset();
    PlayerPrefs::Close();
    fpsPrint::debugMode = false;
  }

  fpsPrint* AddConsole() {
    fpsPrint* c = engine::GameObject::Create("fpsPrint")->AddComponent<fpsPrint>();
    // Find and Drawn read GUIState's records, so they see nothing unless recording is on.
    GUIState::Current().set_recording(true);
    return c;
  }

  // What the last pass drew of `kind` in `window` (-1: outside windows).
  std::vector<GUIRecord> Drawn(const std::string& kind, int window) const {
    std::vector<GUIRecord> out;
    for (const GUIRecord& r : GUIState::Current().records())
      if (r.kind == kind && r.window == window) out.push_back(r);
    return out;
  }
  // The pointer leads into GUIState's own list, so it must be used before the next pass replaces
  // the records. It is null if nothing matches.
  const GUIRecord* Find(const std::string& kind, const std::string& text) const {
    for (const GUIRecord& r : GUIState::Current().records())
      if (r.kind == kind && r.text == text) return &r;
    return nullptr;
  }
  std::vector<GUIRecord> LogLines() const { return Drawn("Label", fpsPrint::WINDOW_ID); }
  // The red list: labels outside the window but the frame-rate one.
  std::vector<GUIRecord> RedLines() const {
    std::vector<GUIRecord> out = Drawn("Label", -1);
    // The frame-rate label lies outside the window too and can be told apart only by its
    // rectangle.
    std::erase_if(out, [this](const GUIRecord& r) { return r.rect == console->_labRect; });
    return out;
  }

  void Feed(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union: motion and button events keep their coordinates in different members,
    // so they must be written to the one that fits the type.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    world->input().Feed(e);
  }
  // A click at the middle of what the last pass drew, then the frame it lands in.
  void ClickOn(const GUIRecord* r) {
    // The position is taken from the record before the step, because the step draws a new pass.
    ASSERT_NE(r, nullptr);
    const int x = static_cast<int>(r->rect.x + r->rect.width / 2), y = static_cast<int>(r->rect.y + r->rect.height / 2);
    // The pointer is moved first so that the press lands on the control; press and release both
    // arrive in the same frame.
    Feed(SDL_MOUSEMOTION, x, y);
    Feed(SDL_MOUSEBUTTONDOWN, x, y);
    Feed(SDL_MOUSEBUTTONUP, x, y);
    world->Step();
  }
  // Debug mode on and the "Debug" toggle clicked on, as a user opens the console.
  void Open() {
    fpsPrint::setOpenError();
    // The toggle has to be drawn once before there is a rectangle to click on.
    world->Step();
    ClickOn(Find("Toggle", "Debug"));
    ASSERT_TRUE(console->_display);
    world->StepFrames(2);  // the window's layout settles
  }

  // Declared before the world, so the folder is removed only after the world has gone.
  tolva::test::TempDir prefs{"tolva-console"};
  std::unique_ptr<engine::World> world;
  fpsPrint* console = nullptr;
};

TEST_F(FpsPrintTest, WithoutThePreferenceNothingIsDrawnAndOpenErrorShowsItAtOnceAndAfterARestart) {
  EXPECT_FALSE(PlayerPrefs::HasKey("OpenError"));
  EXPECT_FALSE(fpsPrint::debugMode);
  world->Step();
  EXPECT_TRUE(GUIState::Current().records().empty());

  // Sets the stored preference and takes effect without a restart: the next pass draws the toggle.
  fpsPrint::setOpenError();
  EXPECT_EQ(PlayerPrefs::GetInt("OpenError"), 1);
  world->Step();
  EXPECT_NE(Find("Toggle", "Debug"), nullptr);
  EXPECT_EQ(Find("Window", "LogInfo"), nullptr);  // until the toggle is on

  // A restart: the store is read again from its file by a new console.
  world.reset();
  PlayerPrefs::Close();
  // A new process would start with false. Without this the check after the restart would pass even
  // if the file were never read.
  fpsPrint::debugMode = false;
  PlayerPrefs::Open(prefs.path());
  world = std::make_unique<engine::World>();
  engine::Screen::SetResolution(450, 800);
  console = AddConsole();
  world->StepFrames(2);
  EXPECT_TRUE(fpsPrint::debugMode);
  EXPECT_NE(Find("Toggle", "Debug"), nullptr);

  fpsPrint::setCloseError();
  EXPECT_EQ(PlayerPrefs::GetInt("OpenError"), 0);
  world->Step();
  EXPECT_TRUE(GUIState::Current().records().empty());
}

TEST_F(FpsPrintTest, The201stMessageStaysAndThe202ndTrimsTheOldestHundredFirst) {
  // Drops whatever was logged during start-up so that the counts below are exact.
  console->_messageList.clear();
  for (int i = 0; i < 201; ++i) Debug::Log("m" + std::to_string(i));
  ASSERT_EQ(console->_messageList.size(), 201u);
  EXPECT_EQ(console->_messageList.front().message(), kSeparator + "m0\n");
  EXPECT_EQ(console->_messageList.front().type(), LogType::Log);
  Debug::Log("m201");
  // The trim comes before the add and needs more than 200 entries. The 202nd message finds 201,
  // removes the oldest hundred, m0 to m99, and joins the 101 left, which makes 102 with m100 in
  // front.
  ASSERT_EQ(console->_messageList.size(), 102u);
  EXPECT_EQ(console->_messageList.front().message(), kSeparator + "m100\n");
  EXPECT_EQ(console->_messageList.back().message(), kSeparator + "m201\n");
}

TEST_F(FpsPrintTest, CollapseHidesAMessageEqualToTheOneBeforeIt) {
  Open();
  console->_messageList.clear();
  // The last "same" follows "other", so it must stay visible: only neighbours are compared, not
  // the whole log.
  for (const char* m : {"same", "same", "same", "other", "same"}) Debug::Log(m);
  world->Step();
  EXPECT_EQ(LogLines().size(), 5u);
  ClickOn(Find("Toggle", "Collapse"));
  EXPECT_TRUE(console->_collapse);
  world->Step();
  std::vector<std::string> shown;
  for (const GUIRecord& r : LogLines()) shown.push_back(r.text);
  // Five entries shrink to three, because the second and third repeat the one before them.
  EXPECT_EQ(shown, (std::vector<std::string>{kSeparator + "same\n", kSeparator + "other\n", kSeparator + "same\n"}));
}

TEST_F(FpsPrintTest, AnErrorShowsInTheRedListAtTheTopAndInGreenInTheLogBySeverity) {
  Open();
  console->_messageList.clear();
  Debug::LogError("disk full");
  Debug::LogException("bad call", "stack: main.lua:3");
  Debug::LogWarning("slow frame");
  Debug::Log("hello");
  world->Step();
  std::vector<GUIRecord> red = RedLines();
  // The error and exception, with their stack traces; the frame-rate label is not among them.
  ASSERT_EQ(red.size(), 2u);
  // An entry is the message, a newline and the stack trace; here the trace is empty and the
  // newline remains.
  EXPECT_EQ(red[0].text, "disk full\n");
  EXPECT_EQ(red[1].text, "bad call\nstack: main.lua:3");
  EXPECT_EQ(red[0].textColor, Color::red());
  // The older error stands higher on the screen.
  EXPECT_LT(red[0].rect.y, red[1].rect.y);
  EXPECT_EQ(red[0].rect.x, 0);

  std::vector<GUIRecord> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, kSeparator + "disk full\n");
  EXPECT_EQ(lines[0].textColor, Color::green());
  EXPECT_EQ(lines[1].text, kSeparator + "bad call\nstack: main.lua:3");
  EXPECT_EQ(lines[1].textColor, Color::green());
  // The content colour and the style's text colour are both set, so the yellow is squared.
  const float g = 0.92156863f, b = 0.015686275f;
  // Tinting multiplies the two colours: green is 0.92156863 squared, about 0.849, and blue
  // 0.015686275 squared, about 0.00025.
  EXPECT_EQ(lines[2].textColor, (Color{1, g * g, b * b, 1}));
  EXPECT_EQ(lines[3].textColor, Color::white());
}

TEST_F(FpsPrintTest, ClearEmptiesTheLogWindowAndTheRedList) {
  Open();
  Debug::LogError("broken");
  Debug::Log("note");
  world->Step();
  // Makes sure there is something to clear, or the empty lists below would prove nothing.
  EXPECT_FALSE(RedLines().empty());
  ClickOn(Find("Button", "Clear"));
  EXPECT_TRUE(console->listExceptions.empty());
  EXPECT_TRUE(console->_messageList.empty());
  // A fresh pass is needed, since the records still show the frame in which the click landed.
  world->Step();
  EXPECT_TRUE(RedLines().empty());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(FpsPrintTest, TheCloseButtonHidesTheRateTheButtonAndTheWindowButNotTheToggle) {
  Open();
  EXPECT_NE(Find("Window", "LogInfo"), nullptr);
  const GUIRecord* close = Find("Button", "关闭日志");
  ASSERT_NE(close, nullptr);
  // Ten pixels from the left and the top, and 450 - 2 * 10 = 430 wide.
  EXPECT_EQ(close->rect, (engine::Rect{10, 10, 430, 40}));
  ClickOn(close);
  EXPECT_FALSE(console->_display);
  world->Step();
  EXPECT_EQ(Find("Window", "LogInfo"), nullptr);
  EXPECT_EQ(Find("Button", "关闭日志"), nullptr);
  EXPECT_TRUE(Drawn("Label", -1).empty());  // nor the frame-rate label
  EXPECT_NE(Find("Toggle", "Debug"), nullptr);
}

TEST_F(FpsPrintTest, TheWindowMovesByItsTopStripAndKeepsItsPlace) {
  Open();
  const engine::Rect before = console->_logWindowRect;
  // Starts below the close button, which ends at y = 50, and reaches the bottom of the screen: 60
  // + 740 = 800.
  EXPECT_EQ(before, (engine::Rect{10, 60, 430, 740}));
  // y = 65 is five pixels below the window's top edge, inside the strip that can be dragged.
  Feed(SDL_MOUSEMOTION, 200, 65);
  Feed(SDL_MOUSEBUTTONDOWN, 200, 65);
  // The press gets a frame of its own, so the window is already held when the pointer moves.
  world->Step();
  Feed(SDL_MOUSEMOTION, 230, 165);
  world->Step();
  Feed(SDL_MOUSEBUTTONUP, 230, 165);
  world->StepFrames(2);
  // The pointer moved by (30, 100), so (10, 60) becomes (40, 160). The size is kept and the window
  // isn't pushed back, although 40 + 430 = 470 goes past the right edge.
  EXPECT_EQ(console->_logWindowRect, (engine::Rect{40, 160, 430, 740}));
}

TEST_F(FpsPrintTest, TheRateIsFirstMeasuredOnceMoreThanOneSecondOfRealTimeHasPassed) {
  // These frames take far less than a second of real time, so the rate is still unmeasured.
  world->StepFrames(5);
  EXPECT_EQ(console->_currFPS, 0);
  EXPECT_EQ(console->_format, "");
  // Real time moves on without frames: a second and a half.
  world->time().startup -= std::chrono::milliseconds(1500);
  // Moving the start-up time back stands in for waiting. One frame from SetUp, five above and this
  // one make seven, and 7 / 1.5 is about 4.7 FPS, which falls in the red range.
  world->Step();
  EXPECT_GT(console->_currFPS, 0);
  EXPECT_LT(console->_currFPS, 10);  // seven frames in about 1.5 s
  // The count starts again for the next measurement.
  EXPECT_EQ(console->_frames, 0);
  EXPECT_NE(console->_format.find(" FPS"), std::string::npos);
  EXPECT_EQ(console->_labStyle.normal.textColor, Color::red());

  struct Case {
    float fps;
    Color color;
  };
  // The limits belong to the higher range: exactly 10 is yellow and exactly 25 is green.
  for (const Case& c : {Case{0, Color::red()}, Case{9.99f, Color::red()}, Case{10, {1, 0.92156863f, 0.015686275f, 1}},
                        Case{24.9f, {1, 0.92156863f, 0.015686275f, 1}}, Case{25, Color::green()},
                        Case{120, Color::green()}})
    EXPECT_EQ(fpsPrint::ColorForRate(c.fps), c.color) << c.fps;
}

TEST_F(FpsPrintTest, ASecondConsoleLogsMultiInstanceAndItsDestructionKeepsTheFirstRegistered) {
  // The capture must exist before the second console is added, as the error is logged while that
  // happens.
  tolva::test::LogCapture log;
  fpsPrint* second = AddConsole();
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"multi instance!"}));
  EXPECT_EQ(fpsPrint::instance(), console);
  Open();
  Debug::Log("once");
  world->Step();
  EXPECT_EQ(Drawn("Window", fpsPrint::WINDOW_ID).size(), 1u);  // one window, one overlay
  EXPECT_EQ(Drawn("Toggle", -1).size(), 1u);
  // Only the registered console collects messages; the second stays empty and draws nothing.
  EXPECT_TRUE(second->_messageList.empty());
  engine::Object::Destroy(second->gameObject());
  world->Step();
  // A console that isn't the registered one must leave the registration alone when it goes; only
  // the first one's destruction, below, clears it.
  EXPECT_EQ(fpsPrint::instance(), console);
  engine::Object::Destroy(console->gameObject());
  world->Step();
  EXPECT_EQ(fpsPrint::instance(), nullptr);
}

TEST_F(FpsPrintTest, AMessageLoggedWhileTheConsoleDrawsIsKeptAndAddedAfterThePass) {
  // No font anywhere: the first text of the pass logs why, from inside the drawing.
  tolva::test::TempDir noFonts("tolva-no-fonts");
  // The folder is empty, so looking for a font fails and logs an error while the console is
  // drawing its own lists. Adding to a list during that walk could invalidate it, which is why
  // such messages have to wait until the pass is over.
  engine::TextContext::Current().fonts.SetSearchFolders({noFonts.path()});
  tolva::test::LogCapture log;
  console->_messageList.clear();
  fpsPrint::setOpenError();
  world->Step();
  ASSERT_FALSE(log.Errors().empty());
  // By the end of the step the held messages have been added, none lost and none doubled.
  ASSERT_EQ(console->listExceptions.size(), log.Errors().size());
  EXPECT_EQ(console->listExceptions.front(), log.Errors().front() + "\n");
  EXPECT_EQ(console->_messageList.size(), log.Messages().size());
  world->Step();  // and the next pass draws it, without text, as the font is missing
  EXPECT_EQ(RedLines().size(), console->listExceptions.size());
}

TEST_F(FpsPrintTest, TenThousandMessagesInOneFrameKeepTheLogBoundedAndThePassSmall) {
  Open();
  // Keeps ten thousand lines out of the test's output. It is a setting of the shared hub, so it is
  // turned back on at the end.
  engine::LogHub::Get().SetConsoleEnabled(false);
  GUIState& gui = GUIState::Current();
  for (int i = 0; i < 10000; ++i) {
    // Odd numbers are errors, which gives 5000 for the red list.
    if (i % 2) Debug::LogError("failure " + std::to_string(i));
    else Debug::Log("message " + std::to_string(i));
  }
  // 201 is the most the log can hold, since the trim starts only once there are more than 200
  // entries.
  EXPECT_LE(console->_messageList.size(), 201u);
  EXPECT_EQ(console->listExceptions.size(), 5000u);  // never trimmed
  // The counter runs on from pass to pass, so the work of one pass is a difference.
  const uint64_t measuredBefore = gui.labelsMeasured();
  world->Step();
  // Only the log's entries and the red lines on the screen are measured.
  const uint64_t measured = gui.labelsMeasured() - measuredBefore;
  EXPECT_LE(measured, 201u + 60u);
  // The list holds 5000 errors, but lines beyond the screen must be neither measured nor drawn, or
  // the cost of a pass would grow with every error.
  EXPECT_LE(RedLines().size(), 60u);
  // Then nothing new is laid out while nothing changes.
  world->Step();
  const uint64_t layouts = gui.textLayouts();
  // With the same texts, these passes must take every layout from the cache.
  world->StepFrames(3);
  EXPECT_EQ(gui.textLayouts(), layouts);
  EXPECT_LE(gui.cachedTexts(), 201u + 80u);
  engine::LogHub::Get().SetConsoleEnabled(true);
}

// The sample game's scene (drawn by its main script with the toolkit), rebuilt here.
class SampleEmblem : public engine::GLoader {
 public:
  // Must be set before the url, because setting the url leads to LoadExternal, which uses it.
  engine::Ref<engine::Texture2D> image;

 protected:
  // Reports success at once with the texture the test supplies, so no asset loading is involved
  // and the picture doesn't depend on timing.
  void LoadExternal() override { onExternalLoadSuccess(engine::MakeRef<engine::ToolkitTexture>(image)); }
};

TEST_F(FpsPrintTest, TheOpenConsoleOverTheSampleSceneMatchesItsGolden) {
  engine::RenderSystem* render = engine::RenderSystem::Of(world.get());
  // The same size as the screen set in SetUp, so positions in the picture match the layout.
  ASSERT_TRUE(render->UseHeadless(450, 800));
  const float w = 450, h = 800;
  engine::GRoot* root = engine::GRoot::inst();
  auto back = engine::MakeRef<engine::GGraph>();
  back->color = {0.1f, 0.3f, 0.25f, 1};
  back->SetSize(w, h);
  root->AddChild(back.raw());
  auto emblem = engine::MakeRef<SampleEmblem>();
  const std::string png =
      tolva::test::ReadFile(std::string(TOLVA_SOURCE_DIR) + "/content/sample/Assets/AssetsPackage/UI/Login.png");
  emblem->image = engine::MakeRef<engine::Texture2D>(2, 2, "Login");
  ASSERT_TRUE(emblem->image->LoadImage(std::vector<uint8_t>(png.begin(), png.end())));
  // Centred: (450 - 96) / 2 = 177 from the left, and 800 * 0.25 = 200 from the top.
  emblem->SetXY((w - 96) / 2, h * 0.25f);
  emblem->SetSize(96, 96);
  emblem->set_url("UI/Login.png");
  root->AddChild(emblem.raw());
  auto greeting = engine::MakeRef<engine::GTextField>();
  greeting->set_fontSize(20);
  greeting->set_align(1);
  // 200 + 112 = 312, which leaves 16 pixels below the emblem, whose lower edge is at 296.
  greeting->SetXY(16, h * 0.25f + 112);
  greeting->SetSize(w - 32, 60);
  greeting->set_text("This is the game as it came with the app.");
  root->AddChild(greeting.raw());

  // A stable label: the rate is set rather than measured.
  console->_updateInterval = 1e9f;
  Open();
  // Cleared after Open, so that the picture holds only the messages logged below.
  console->_messageList.clear();
  console->listExceptions.clear();
  // The five messages cover a plain line, a warning, an error, an exception with a trace of
  // several lines, and Chinese text.
  Debug::Log("GameMain runs with resources 1.0.1");
  Debug::LogWarning("AudioManager: no clip Sound/none.wav");
  Debug::LogError("LoadAssetAsync uirootPrefabPath err : UI/Prefab/UIRoot.prefab");
  Debug::LogException("attempt to call a nil value", "stack traceback:\n\tGameMain.lua:42: in function 'Start'");
  Debug::Log("更新完成");
  // Set by hand after Open. The huge interval above keeps a measurement from overwriting the rate,
  // the text and the colour before the picture is taken.
  console->_currFPS = 60;
  console->_format = "60.0 FPS";
  console->_labStyle.normal.textColor = fpsPrint::ColorForRate(60);
  world->StepFrames(2);
  engine::Ref<engine::Texture2D> shot = render->CaptureScreen();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(tolva::test::MatchesGolden(*shot, "console_over_sample", 8));
}

}  // namespace
