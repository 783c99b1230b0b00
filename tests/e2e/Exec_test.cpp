// The real tolva program running scripts with `tolva exec`.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using tolva::test::TempDir;

// Each test writes a small Lua script into the fixture's temporary folder, runs the built binary
// on it as a child process, and judges the run by its exit status and captured output. Script()
// must come first, since the child gets only the path it returns. Where --max-seconds is passed it
// is below the 30 seconds given to Run, so the program's own limit is the one expected to act.
class ExecTest : public ::testing::Test {
 protected:
  // The unnamed stream is destroyed at the end of its statement, so the text is flushed and closed
  // before the path reaches a child. A repeated name overwrites the earlier script.
  std::string Script(const std::string& name, const std::string& text) {
    std::string path = dir_.Path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  TempDir dir_{"tolva-exec"};
};

TEST_F(ExecTest, QuitCodeBecomesTheExitStatus) {
  struct Case {
    std::string name;
    std::string text;
    int status;
  };
  const std::vector<Case> cases = {
      {"quit0.lua", "engine.Application.Quit(0)\n", 0},
      {"quit3.lua", "engine.Application.Quit(3)\n", 3},
      // Quit from a per-frame global after some frames.
      {"frames.lua", "local n = 0\nfunction Update() n = n + 1 if n == 3 then engine.Application.Quit(5) end end\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tolva::test::ChildProcess tolva(TOLVA_BINARY,
                                    {"exec", Script(c.name, c.text), "--app", dir_.Path(""), "--data", dir_.Path("data"),
                                     "--max-seconds", "20"});
    EXPECT_EQ(tolva.Run(std::chrono::seconds(30)), c.status) << tolva.output();
  }
}

TEST_F(ExecTest, AScriptErrorNamesFileAndLine) {
  const std::string path = Script("broken.lua", "local x = 1\nerror('bad thing')\n");
  tolva::test::ChildProcess tolva(TOLVA_BINARY, {"exec", path});
  EXPECT_EQ(tolva.Run(std::chrono::seconds(30)), 1);
  EXPECT_NE(tolva.output().find(path + ":2: bad thing"), std::string::npos) << tolva.output();
}

TEST_F(ExecTest, RunningOutOfTimeExitsWith124EvenWhileLuaNeverReturns) {
  struct Case {
    std::string name;
    std::string text;
  };
  // idle.lua returns at once and never quits, so the limit has to end plain frames. The others
  // never give control back: from the main chunk, a frame callback, a protected call and a
  // coroutine.
  const std::vector<Case> cases = {
      {"idle.lua", "x = 1\n"},
      {"top.lua", "while true do end\n"},
      {"update.lua", "function Update() while true do end end\n"},
      // A script that swallows the error still stops.
      {"pcall.lua", "while true do pcall(function() while true do end end) end\n"},
      {"coroutine.lua", "coroutine.wrap(function() local n = 0 while true do n = n + 1 end end)()\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    tolva::test::ChildProcess tolva(TOLVA_BINARY, {"exec", Script(c.name, c.text), "--max-seconds", "1"});
    EXPECT_EQ(tolva.Run(std::chrono::seconds(30)), 124) << tolva.output();
    // Wide enough for a slow start on top of the 1 second limit, yet well below the 30 seconds Run
    // would wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_NE(tolva.output().find("tolva exec: stopped after 1 seconds"), std::string::npos) << tolva.output();
  }
  // Stopped inside the loop, the message names its line.
  tolva::test::ChildProcess tolva(TOLVA_BINARY,
                                  {"exec", Script("line.lua", "local a = 1\nwhile a do a = a + 1 end\n"),
                                   "--max-seconds", "1"});
  EXPECT_EQ(tolva.Run(std::chrono::seconds(30)), 124) << tolva.output();
  EXPECT_NE(tolva.output().find("line.lua:2: script stopped: the time limit has passed"), std::string::npos)
      << tolva.output();
}

TEST_F(ExecTest, AbsurdTimeSettingsAreRefusedAndFramesGoOn) {
  // Quitting needs three FixedUpdate calls (n > 2), so status 7 shows that fixed steps still run
  // after both settings. Taken at face value, a 0.01 s frame would become 1e10 s, or 1e22 fixed
  // steps, and Update would never get its turn.
  const std::string path = Script("time.lua",
                                  "engine.Time.fixedDeltaTime = 1e-12\n"
                                  "engine.Time.timeScale = 1e12\n"
                                  "local n = 0\n"
                                  "function FixedUpdate() n = n + 1 end\n"
                                  "function Update() if n > 2 then engine.Application.Quit(7) end end\n");
  tolva::test::ChildProcess tolva(TOLVA_BINARY, {"exec", path, "--max-seconds", "20"});
  EXPECT_EQ(tolva.Run(std::chrono::seconds(30)), 7) << tolva.output();
  EXPECT_NE(tolva.output().find("Time.fixedDeltaTime 1e-12 refused"), std::string::npos) << tolva.output();
  EXPECT_NE(tolva.output().find("Time.timeScale 1e+12 refused"), std::string::npos) << tolva.output();
}

}  // namespace
