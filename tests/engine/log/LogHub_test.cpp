// tolva-test: threads
#include "engine/log/LogHub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/log/Debug.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace {

// Checks how log messages travel from Debug calls through LogHub to listeners and to a log file.
// Main-thread listeners get main-thread messages at once and worker messages at the next World
// step, while LogCapture counts messages from several threads.
TEST(LogHub, MainThreadListenerGetsWorkerMessagesOnNextFrame) {
  engine::World world;
  std::vector<std::string> seen;
  int id = engine::LogHub::Get().AddMainThreadListener([&](const engine::LogMessage& m) {
    seen.push_back(m.condition);
  });
  std::thread worker([] { engine::Debug::LogError("from worker"); });
  worker.join();
  EXPECT_TRUE(seen.empty());  // not delivered on the worker
  world.Step();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "from worker");
  engine::Debug::Log("on main");
  EXPECT_EQ(seen.back(), "on main");  // at once on the main thread
  // The listener holds a reference to seen, so it is removed before seen goes out of scope.
  engine::LogHub::Get().RemoveListener(id);
}

TEST(LogHub, ListenerOutputIsNotFedBack) {
  engine::World world;
  int calls = 0;
  int id = engine::LogHub::Get().AddMainThreadListener([&](const engine::LogMessage&) {
    ++calls;
    // Logging from inside the listener would call it again without end if the hub fed it back;
    // calls staying at 1 shows it doesn't.
    engine::Debug::LogError("written by the listener");
  });
  engine::Debug::LogError("first");
  EXPECT_EQ(calls, 1);
  engine::LogHub::Get().RemoveListener(id);
}

TEST(LogHub, LogFileGetsOneLinePerMessageWithLevel) {
  auto path = std::filesystem::temp_directory_path() / "tolva_loghub_test.log";
  // A file left by an earlier run could add lines and upset the count of 3.
  std::filesystem::remove(path);
  ASSERT_TRUE(engine::LogHub::Get().SetLogFile(path.string()));
  engine::Debug::Log("plain");
  engine::Debug::LogWarning("two\nlines");
  engine::Debug::LogError("bad");
  engine::LogHub::Get().SetLogFile("");
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("[Log] plain"), std::string::npos);
  // The line break is written as a backslash and an n, which keeps the message on one line.
  EXPECT_NE(lines[1].find("[Warning] two\\nlines"), std::string::npos);
  EXPECT_NE(lines[2].find("[Error] bad"), std::string::npos);
  std::filesystem::remove(path);
  EXPECT_FALSE(engine::LogHub::Get().SetLogFile("/nonexistent-dir/x/y.log"));
}

TEST(LogHub, ThreadedListenersSeeEveryMessageFromManyThreads) {
  tolva::test::LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) engine::Debug::LogWarning("w");
    });
  for (auto& t : threads) t.join();
  // Four threads send 100 warnings each, so 400 exactly means none was lost or counted twice.
  EXPECT_EQ(capture.Count(engine::LogType::Warning), 400u);
}

}  // namespace
