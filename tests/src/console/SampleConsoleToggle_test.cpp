// The sample game's console switch (Lua/Common/Console.lua): the back-quote
// key and a tap of three fingers switch debug mode; the console is made once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/input/InputSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/world/World.h"
#include "src/console/fpsPrint.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/FileBytes.h"

namespace {

class SampleConsoleToggleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::Open("");
    fpsPrint::debugMode = false;
    const std::string script = tolva::test::ReadFile(std::string(TOLVA_SOURCE_DIR) +
                                                     "/content/sample/Assets/AssetsPackage/Lua/Common/Console.lua");
    ASSERT_FALSE(script.empty());
    LuaCallResult r = env.DoString(script, "@Common/Console.lua");
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  void TearDown() override {
    fpsPrint::debugMode = false;
    engine::PlayerPrefs::Close();
  }
  // One frame of the game: the engine's, then the script's per-frame call.
  void Frame() {
    world.Step();
    LuaCallResult r = env.DoString("Console.Update()", "frame");
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  void Key(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = SDLK_BACKQUOTE;
    world.input().Feed(e);
  }
  void Finger(Uint32 type, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = 0.2f * static_cast<float>(id);
    e.tfinger.y = 0.5f;
    world.input().Feed(e);
  }

  engine::World world;
  LuaEnv env;
};

TEST_F(SampleConsoleToggleTest, TheBackQuoteKeySwitchesDebugModeAndTheConsoleIsMadeOnce) {
  Frame();
  fpsPrint* console = fpsPrint::instance();
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(fpsPrint::debugMode);
  Key(SDL_KEYDOWN);
  Frame();
  EXPECT_TRUE(fpsPrint::debugMode);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("OpenError"), 1);
  Frame();  // held, not pressed again
  EXPECT_TRUE(fpsPrint::debugMode);
  Key(SDL_KEYUP);
  Key(SDL_KEYDOWN);
  Frame();
  EXPECT_FALSE(fpsPrint::debugMode);
  EXPECT_EQ(fpsPrint::instance(), console);
}

TEST_F(SampleConsoleToggleTest, AThreeFingerTapSwitchesWhenTheFingersLiftAndOtherCountsDoNot) {
  Frame();
  // Three fingers, landing over two frames, lifted over two.
  Finger(SDL_FINGERDOWN, 1);
  Finger(SDL_FINGERDOWN, 2);
  Frame();
  Finger(SDL_FINGERDOWN, 3);
  Frame();
  EXPECT_FALSE(fpsPrint::debugMode);
  Finger(SDL_FINGERUP, 1);
  Frame();
  Finger(SDL_FINGERUP, 2);
  Finger(SDL_FINGERUP, 3);
  Frame();
  EXPECT_TRUE(fpsPrint::debugMode);

  // Two fingers, or four, are not the tap.
  for (int count : {2, 4}) {
    for (int f = 1; f <= count; ++f) Finger(SDL_FINGERDOWN, f);
    Frame();
    for (int f = 1; f <= count; ++f) Finger(SDL_FINGERUP, f);
    Frame();
    EXPECT_TRUE(fpsPrint::debugMode) << count;
  }
}

}  // namespace
