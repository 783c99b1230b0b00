// `tolva run --input FILE` of the sample's level: a recorded walk (right,
// a jump and a second jump onto the low wall, down, left) replayed twice
// meets the same player position and state at the same frames, and the
// level at a chosen frame of it looks as its golden picture does.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/world/World.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using tolva::test::ChildProcess;

constexpr const char* kWalk =
    "tolva-input 1\n"
    "# right along the ground, a jump and a second jump onto the low wall, on over it, then back left\n"
    "5 down Right\n"
    "70 down Space\n"
    "72 up Space\n"
    "84 down Space\n"
    "86 up Space\n"
    "160 up Right\n"
    "170 down Left\n"
    "200 up Left\n"
    "240 end\n";

std::vector<std::string> LevelLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Level frame ", 0) == 0) lines.push_back(line);
  return lines;
}

struct Replay {
  int status;
  std::string out;
};

Replay RunReplay(tolva::test::TempDir& tmp, const std::string& name, const std::string& shot) {
  const std::string input = tmp.Path("walk.txt");
  std::ofstream(input) << kWalk;
  std::vector<std::string> args = {"run",     "--yes",           "--no-pace", "--headless", "--max-seconds", "90",
                                   "--data",  tmp.Path(name),    "--input",   input};
  if (!shot.empty()) args.insert(args.end(), {"--screenshot", shot, "--at-frame", "120"});
  ChildProcess tolva(TOLVA_BINARY, args);
  const int status = tolva.Run(120s);
  return {status, tolva.output()};
}

TEST(RunLevelTest, AReplayedWalkRepeatsFrameByFrameAndTheLevelLooksAsItShould) {
  tolva::test::TempDir tmp("tolva-run-level");
  const std::string shot = tmp.Path("level.png");
  const Replay first = RunReplay(tmp, "data-1", shot);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(first.out.find("[Error]"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("LevelMain: level 1 (32 x 12) is ready"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Input replay ended at level frame 240"), std::string::npos) << first.out;
  const std::vector<std::string> lines = LevelLines(first.out);
  ASSERT_EQ(lines.size(), 8u) << first.out;  // every 30 frames
  // It got over the wall (x 14 to 15) and stands on the ground beyond it.
  float x = 0, y = 0;
  ASSERT_EQ(std::sscanf(lines[5].c_str(), "Level frame 180: player %f %f", &x, &y), 2) << lines[5];
  EXPECT_GT(x, 15.2f) << lines[5];
  EXPECT_NEAR(y, 0.95f, 1e-3) << lines[5];
  EXPECT_NE(lines.back().find("Idle GROUNDED"), std::string::npos) << lines.back();

  const Replay second = RunReplay(tmp, "data-2", "");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(LevelLines(second.out), lines) << second.out;

  engine::World world;
  engine::Texture2D picture(2, 2);
  const std::string png = tolva::test::ReadFile(shot);
  ASSERT_TRUE(picture.LoadImage(std::vector<uint8_t>(png.begin(), png.end()))) << shot;
  EXPECT_TRUE(tolva::test::MatchesGolden(picture, "sample-level-frame-120"));
}

}  // namespace
