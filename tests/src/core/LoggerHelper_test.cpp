// tolva-test: threads
#include "src/core/LoggerHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/web/WebWorker.h"
#include "engine/world/World.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHttpServer.h"


namespace {

using namespace std::chrono_literals;
using engine::LogType;
using LOG_TYPE = LoggerHelper::LOG_TYPE;

// World time per frame in seconds, independent of real time: 50 steps reach the fifth one-second
// check however fast the test runs.
constexpr double kStep = 0.1;

// Gives each test fresh Logger state, its own web worker and its own world. The helper is left for
// the tests to create, because one of them covers logging without it.
class LoggerHelperTest : public ::testing::Test {
 protected:
  // worker_ is already built by its member initializer, so it can be made current here. The fixed
  // device strings come after the reset and end up in report entries as device:TestModel/0123abcd.
  void SetUp() override {
    engine::LogHub::Get().SetConsoleEnabled(false);
    Logger::ResetForTests();
    Logger::SetDeviceInfo("TestModel", "0123abcd");
    Setting::SetREPORT_ERROR_URL("");
    engine::WebWorker::SetCurrent(worker_.get());
    world_ = std::make_unique<engine::World>();
  }
  // The world goes before the worker, so no frame can run once the worker is gone. A test may have
  // reset worker_ itself; resetting it again does nothing.
  void TearDown() override {
    world_.reset();
    worker_.reset();  // ends its connections, so a server stops at once
    Setting::SetREPORT_ERROR_URL("");
    Logger::ResetForTests();
    engine::LogHub::Get().SetConsoleEnabled(true);
  }

  std::unique_ptr<engine::WebWorker> worker_ = std::make_unique<engine::WebWorker>();
  std::unique_ptr<engine::World> world_;
};

TEST_F(LoggerHelperTest, MainThreadErrorIsLoggedOnceAndPostedOnTheFifthSecond) {
  // Guards bodies, which the server's thread fills while the test reads it. Both are declared
  // before the collector and so outlive it, which keeps the handler's references valid.
  std::mutex mutex;
  std::vector<std::string> bodies;
  tolva::test::TestHttpServer collector;
  collector.server().Post("/report", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    bodies.push_back(req.body);
    res.set_content("ok", "text/plain");
  });
  ASSERT_TRUE(collector.Start());
  // Returns a copy made under the lock, so the comparison below runs without holding it.
  auto received = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return bodies;
  };

  tolva::test::LogCapture log;
  LoggerHelper::Instance();
  Setting::SetREPORT_ERROR_URL(collector.Url("/report"));
  Logger::LogError("failed {0}", "x");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"failed x"});
  EXPECT_EQ(Logger::PendingErrors(), std::vector<std::string>{tolva::test::ReportEntry("failed x")});

  world_->StepFrames(49, kStep);  // 4.9 s: four checks so far
  EXPECT_FALSE(Logger::isUploading());
  world_->Step(kStep);  // 5 s: the fifth check takes the batch
  EXPECT_TRUE(Logger::PendingErrors().empty());
  // Real time must pass for the network while frames poll for the result, so each round does both.
  // 2000 rounds of 5 ms bound the wait at roughly ten seconds or a little more.
  for (int i = 0; i < 2000 && Logger::isUploading(); ++i) {
    world_->Step(kStep);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(Logger::isUploading());
  // Each entry in a body is followed by " | \n", even when it is the only one.
  EXPECT_EQ(received(), std::vector<std::string>{tolva::test::ReportEntry("failed x") + " | \n"});
  // Still the one line from above: neither the upload nor the extra frames wrote an error.
  EXPECT_EQ(log.Errors().size(), 1u);
  worker_.reset();  // ends its connections before the collector stops
}

TEST_F(LoggerHelperTest, EngineErrorsBecomeExactlyOneEntryEach) {
  tolva::test::LogCapture log;
  LoggerHelper::Instance();
  // Errors, assertions and exceptions become entries; the warning and the plain message below do
  // not.
  engine::Debug::LogError("engine error");
  engine::Debug::LogAssertion("engine assert");
  engine::Debug::LogException("script failed", "stack traceback:\n\tgame.lua:9");
  engine::Debug::LogWarning("a warning");
  engine::Debug::Log("a message");
  // Extra frames give a message that was captured twice the chance to show up as a further entry.
  world_->StepFrames(3, kStep);

  // An entry captured from the engine is the message, " \n" and then the stack trace, so one
  // without a trace ends in " \n".
  EXPECT_EQ(Logger::PendingErrors(),
            (std::vector<std::string>{tolva::test::ReportEntry("engine error \n"), tolva::test::ReportEntry("engine assert \n"),
                                      tolva::test::ReportEntry("script failed \nstack traceback:\n\tgame.lua:9")}));
  // Logger writes what it captured to the engine error log once, and that
  // write is not captured again.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"engine error", "engine error \n", "engine assert \n",
                                                    "script failed \nstack traceback:\n\tgame.lua:9"}));
}

TEST_F(LoggerHelperTest, ErrorsFromAWorkerThreadAreReportedOnce) {
  LoggerHelper::Instance();
  std::thread worker([] {
    // The two calls take different routes: this one is captured from the engine and gains " \n",
    // the next makes its entry directly. A third entry would mean Logger's own write had been
    // captured too.
    engine::Debug::LogError("engine side");
    Logger::LogError("shell side");
  });
  // Joining first ensures both messages exist before the frames that deliver them.
  worker.join();
  world_->StepFrames(2, kStep);  // delivers the worker's messages to main-thread listeners
  EXPECT_EQ(Logger::PendingErrors(), (std::vector<std::string>{tolva::test::ReportEntry("engine side \n"), tolva::test::ReportEntry("shell side")}));
}

TEST_F(LoggerHelperTest, HandedMessagesReachTheMainThreadOnTheNextFrame) {
  tolva::test::LogCapture log;
  LoggerHelper* helper = LoggerHelper::Instance();
  helper->LogToMainThread(LOG_TYPE::LOG, "just saying");
  helper->LogToMainThread(LOG_TYPE::LOG_ERR, "went wrong");
  // Handing in only queues: nothing is written until a frame runs.
  EXPECT_TRUE(log.Messages().empty());

  world_->Step(kStep);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"went wrong"});
  // The frame takes the LOG message as well but writes no line for it; LOG_ERR is written and
  // becomes an entry.
  EXPECT_FALSE(log.Contains("just saying"));
  EXPECT_EQ(Logger::PendingErrors(), std::vector<std::string>{tolva::test::ReportEntry("went wrong")});
}

TEST_F(LoggerHelperTest, SeveralThreadsHandInWithoutLosingOrReordering) {
  tolva::test::LogCapture log;
  LoggerHelper::Instance();
  constexpr int kThreads = 4;
  constexpr int kEach = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Errors and plain messages alternate, so the plain ones pass through the same hand-over
      // without disturbing the order of the errors.
      for (int i = 0; i < kEach; ++i) {
        Logger::LogErrorToMainThread("t{0} {1}", t, i);
        Logger::LogToMainThread("t{0} plain {1}", t, i);
      }
    });
  for (int i = 0; i < 20; ++i) world_->Step(kStep);  // frames drain while threads still hand in
  for (auto& th : threads) th.join();
  // Threads may hand in messages after the last frame of the loop, so one more frame after the
  // joins is needed to drain the rest.
  world_->Step(kStep);

  auto errors = log.Errors();
  ASSERT_EQ(errors.size(), static_cast<size_t>(kThreads * kEach));
  for (int t = 0; t < kThreads; ++t) {
    std::vector<std::string> mine;
    const std::string prefix = "t" + std::to_string(t) + " ";
    // rfind with position 0 is a starts-with test. It picks one thread's lines, such as "t2 17"
    // for prefix "t2 ", in the order they were logged.
    std::copy_if(errors.begin(), errors.end(), std::back_inserter(mine),
                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    ASSERT_EQ(mine.size(), static_cast<size_t>(kEach));
    // Order is checked within a thread only; how the threads interleave is up to the scheduler.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(mine[i], prefix + std::to_string(i));
  }
  EXPECT_FALSE(log.Contains("plain"));
}

TEST_F(LoggerHelperTest, DisposeDropsHandedMessagesButKeepsTheCapture) {
  tolva::test::LogCapture log;
  LoggerHelper* helper = LoggerHelper::Instance();
  helper->LogToMainThread(LOG_TYPE::LOG_ERR, "dropped");
  // Dispose comes before any frame, so the message is still queued and is discarded with the
  // queue.
  helper->Dispose();
  world_->Step(kStep);
  EXPECT_TRUE(log.Errors().empty());

  // The listener for engine errors outlives Dispose, so this error still becomes an entry.
  engine::Debug::LogError("still captured");
  EXPECT_EQ(Logger::PendingErrors(), std::vector<std::string>{tolva::test::ReportEntry("still captured \n")});
}

TEST_F(LoggerHelperTest, WithoutAHelperErrorsHandedInAreWrittenDirectly) {
  tolva::test::LogCapture log;
  Logger::LogToMainThread("nobody drains {0}", 1);
  // With no helper to drain a queue, the error is written during the call itself; no frame is
  // stepped here. The plain message above is dropped.
  Logger::LogErrorToMainThread("written {0}", 2);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"written 2"});
  EXPECT_FALSE(log.Contains("nobody drains"));
  EXPECT_EQ(Logger::PendingErrors(), std::vector<std::string>{tolva::test::ReportEntry("written 2")});
}

}  // namespace
