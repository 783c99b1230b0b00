// `tolva run` of the sample in a real window on a display server of the
// test's own: the launcher's size prompt is a dialog in the window's
// screenshot, and a synthetic click on its confirm button answers it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/world/World.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using tolva::test::ChildProcess;

TEST(RunWindowTest, TheSizePromptIsADialogInTheWindowAndAClickAnswersIt) {
  tolva::test::PrivateDisplay display;
  if (!display.Start("800x900x24")) GTEST_SKIP() << "no Xvfb to open a window on";
  tolva::test::TempDir tmp("tolva-run-window");
  const std::string shot = tmp.Path("shot.png");
  // The sample's window is 450 x 800; its dialog's confirm button is the left one.
  ChildProcess tolva("/bin/sh", {"-c",
                                 "DISPLAY=\"$1\" SDL_AUDIODRIVER=dummy exec \"$0\" run --no-pace --max-seconds 60 --data \"$2\" "
                                 "--screenshot \"$3\" --at-frame 60 --click-at 124,472 </dev/null",
                                 TOLVA_BINARY, display.display(), tmp.Path("data"), shot});
  // The game's own notice then waits for a click in the window too: stop there.
  tolva.ReadUntil([](const std::string& o) { return o.find("公告:") != std::string::npos; }, 60s);
  tolva.Signal(SIGTERM);
  const int status = tolva.Run(30s);
  const std::string& out = tolva.output();
  EXPECT_EQ(status, 130) << out;
  EXPECT_NE(out.find("Window \"Tolva sample\" 450x800"), std::string::npos) << out;  // a real window
  EXPECT_NE(out.find("更新提示: 确定 (clicked)"), std::string::npos) << out;
  EXPECT_NE(out.find("GameMain runs with resources 1.0.1"), std::string::npos) << out;

  engine::World world;
  auto png = tolva::test::ReadFile(shot);
  engine::Texture2D picture(2, 2, "shot");
  ASSERT_TRUE(picture.LoadImage(std::vector<uint8_t>(png.begin(), png.end()))) << shot;
  ASSERT_EQ(picture.width(), 450);
  ASSERT_EQ(picture.height(), 800);
  // Rows bottom first: window row y is texture row 799 - y.
  auto at = [&](int x, int y) { return picture.GetPixel(x, 799 - y); };
  EXPECT_GT(at(40, 320).r, 0.9f);   // the dialog's light panel
  EXPECT_LT(at(40, 470).r, 0.3f);   // its blue confirm button
  EXPECT_GT(at(40, 470).b, 0.8f);
  EXPECT_LT(at(5, 100).r, 0.1f);    // the dimmed screen around it
  display.Stop();
}

}  // namespace
