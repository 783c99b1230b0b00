// tolva-test: threads
#include "src/core/Logger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/web/WebWorker.h"
#include "src/core/Setting.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WorkerSteps.h"


namespace {

using namespace std::chrono_literals;
using engine::LogType;

// Gives the waits in this file a default limit of 10 s; callers assert the result, so an upload
// that never ends fails the test.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  return tolva::test::WaitFor(condition, limit);
}

// An error-report collector on loopback. While held, a POST stays unanswered
// until the test releases it (or a bounded time passes).
class Collector {
 public:
  // The route is registered before the server starts, so no request can arrive without a handler.
  Collector() {
    http_.server().Post("/report", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // The body is recorded before the wait, so a test can see that a POST has arrived while its
      // answer is still held back.
      bodies_.push_back(req.body);
      contentTypes_.push_back(req.get_header_value("Content-Type"));
      // Waiting gives up the mutex, so bodies() and Release() work meanwhile. When nothing is held
      // the predicate is true at once and the answer goes out without delay.
      changed_.wait_for(lock, 10s, [this] { return !hold_; });
      res.set_content("ok", "text/plain");
    });
    http_.server().set_keep_alive_max_count(1);  // no idle connection holds up stopping
    started_ = http_.Start();
  }
  // Releasing first lets a held handler answer instead of sitting out its 10 s. The server is
  // stopped explicitly because http_ is the first member and so is destroyed last, after the mutex
  // and vectors its handler uses.
  ~Collector() {
    Release();
    http_.Stop();
  }
  bool started() const { return started_; }
  std::string url() const { return http_.Url("/report"); }
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  // The lock is dropped before notifying, so a woken handler can take the mutex straight away.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }
  // Copies under the lock, because the server thread may append at the same moment.
  std::vector<std::string> bodies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_;
  }
  std::vector<std::string> contentTypes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return contentTypes_;
  }

 private:
  tolva::test::TestHttpServer http_;
  bool started_ = false;
  // Guards hold_ and the two vectors; mutable so that the const getters can lock it. started_
  // needs no lock, as it is set once in the constructor.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  std::vector<std::string> bodies_;
  std::vector<std::string> contentTypes_;
};

// Runs Logger without a world: tests call the periodic check and the upload poll themselves, which
// gives exact control over when a batch is taken.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::LogHub::Get().SetConsoleEnabled(false);
    Logger::ResetForTests();
    Logger::SetDeviceInfo("TestModel", "0123abcd");
    Setting::SetREPORT_ERROR_URL("");
    worker_ = std::make_unique<engine::WebWorker>();
    engine::WebWorker::SetCurrent(worker_.get());
  }
  void TearDown() override {
    worker_.reset();  // ends its connections, so the collector stops at once
    Setting::SetREPORT_ERROR_URL("");
    Logger::ResetForTests();
    engine::LogHub::Get().SetConsoleEnabled(true);
  }

  // Each call stands for one periodic check, and every fifth takes a batch. The count carries on
  // between calls within a test, so Checks(4) followed by Checks(1) reaches a batch tick.
  static void Checks(int n) {
    for (int i = 0; i < n; ++i) Logger::CheckReportError();
  }
  // The main thread's per-frame poll, until the upload in flight has ended.
  static bool UploadEnds() {
    // The poll must come before the question: it is what notices a finished upload and clears the
    // uploading state.
    return WaitFor([] {
      Logger::PollReportUpload();
      return !Logger::isUploading();
    });
  }

  std::unique_ptr<engine::WebWorker> worker_;
};

TEST_F(LoggerTest, FormatsOnlyWhenArgumentsAreGiven) {
  tolva::test::LogCapture log;
  // Without arguments the text is not treated as a format, so "{0}" is written as it stands.
  Logger::Log("value {0}");
  Logger::Log("value {0}", 7);
  Logger::LogError("error {0}");
  Logger::LogError("error {0}", "x");

  auto lines = log.Texts(LogType::Log);
  // Asserted, not just expected, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 2u);
  // Plain log lines start with a date and time, and group 1 is the text after " -- ". Error lines
  // carry no such stamp and are compared whole.
  const std::regex stamped(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d -- (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, stamped)) << lines[0];
  EXPECT_EQ(m[1], "value {0}");
  ASSERT_TRUE(std::regex_match(lines[1], m, stamped)) << lines[1];
  EXPECT_EQ(m[1], "value 7");
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"error {0}", "error x"}));
}

TEST_F(LoggerTest, AssertWritesOnlyWhenTheConditionFails) {
  tolva::test::LogCapture log;
  // A condition that holds leaves no trace: neither a log line nor a report entry.
  Logger::Assert(true, "never {0}", 1);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_TRUE(Logger::PendingErrors().empty());

  Logger::Assert(false, "broken {0}", 3);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"Assert failed! Message:\nbroken 3"});
  EXPECT_EQ(Logger::PendingErrors(), std::vector<std::string>{tolva::test::ReportEntry("Assert failed! Message:\nbroken 3")});
}

TEST_F(LoggerTest, ErrorBecomesOneEntryWithTheReportContext) {
  tolva::test::LogCapture log;
  // Every field gets a different value, so two fields swapped in the entry would show.
  Logger::clientVerstion = "1.2.3";
  Logger::loginUid = "42";
  Logger::localIP = "10.0.0.7";
  Logger::platName = "android";
  Logger::platChannel = "com.example.game";
  Logger::sceneName = "Main";
  Logger::DEBUG_BUILD_VER = "BETA";
  // Braces that reach the entry as the text are not placeholders.
  Logger::LogError("bad {0}", "{1}");

  EXPECT_EQ(log.Errors(), std::vector<std::string>{"bad {1}"});
  // An entry is the context on one line, then " \n ", the message and a closing space.
  EXPECT_EQ(Logger::PendingErrors(),
            std::vector<std::string>{"clientversion:1.2.3 uid: 42 device:TestModel/0123abcd ip:10.0.0.7 "
                                     "platname:android platChannel:com.example.game scenename:Main "
                                     "debug_build_ver:BETA \n bad {1} "});
}

TEST_F(LoggerTest, StackTraceAppendsTheInstalledTrace) {
  tolva::test::LogCapture log;
  // With no trace source installed, the line is the text and "\r\n" with nothing after it.
  Logger::LogStackTrace("here");
  Logger::SetStackTraceSource([] { return std::string("stack traceback:\n\tmain.lua:3: in main chunk"); });
  Logger::LogStackTrace("there");
  EXPECT_EQ(log.Errors(),
            (std::vector<std::string>{"here\r\n", "there\r\nstack traceback:\n\tmain.lua:3: in main chunk"}));
}

TEST_F(LoggerTest, UseMemoryIsWholeMebibytes) {
  EXPECT_TRUE(std::regex_match(Logger::useMemory(), std::regex(R"(\d+ mb)"))) << Logger::useMemory();
}

TEST_F(LoggerTest, WithoutAddressEntriesWaitBoundedUntilAnAddressAppears) {
  tolva::test::LogCapture log;
  // Five more than the limit. The limit is 1000, so e0 to e4 are dropped and e5 to e1004 remain.
  const size_t total = Logger::kMaxWaitingErrors + 5;
  for (size_t i = 0; i < total; ++i) Logger::LogError("e{0}", i);
  // Ten checks also leave the count on a multiple of five, so the Checks(5) further down hits
  // exactly one batch tick.
  Checks(10);  // two batch ticks pass without an address

  auto pending = Logger::PendingErrors();
  ASSERT_EQ(pending.size(), Logger::kMaxWaitingErrors);
  EXPECT_EQ(pending.front(), tolva::test::ReportEntry("e5"));  // the oldest went first
  EXPECT_EQ(pending.back(), tolva::test::ReportEntry("e1004"));
  EXPECT_FALSE(Logger::isUploading());
  EXPECT_EQ(log.Count(LogType::Warning), 1u);  // said once, not per dropped entry

  Collector collector;
  ASSERT_TRUE(collector.started());
  Setting::SetREPORT_ERROR_URL(collector.url());
  Checks(5);
  ASSERT_TRUE(UploadEnds());
  auto bodies = collector.bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].rfind(tolva::test::ReportEntry("e5") + " | \n", 0), 0u);
  // Each entry adds its own length plus 4 for the separator " | \n": space, bar, space, newline.
  // Matching the total shows that all 1000 entries went out in the one body.
  EXPECT_EQ(bodies[0].size(), [&] {
    size_t n = 0;
    for (auto& e : pending) n += e.size() + 4;
    return n;
  }());
  EXPECT_TRUE(Logger::PendingErrors().empty());
}

TEST_F(LoggerTest, EveryFifthCheckPostsTheWaitingEntriesAsOneBody) {
  Collector collector;
  ASSERT_TRUE(collector.started());
  Setting::SetREPORT_ERROR_URL(collector.url());
  Logger::LogError("first");
  Logger::LogError("second {0}", 2);

  Checks(4);
  EXPECT_FALSE(Logger::isUploading());
  EXPECT_EQ(Logger::PendingErrors().size(), 2u);
  Checks(1);
  // Entries leave the waiting list when the batch is taken, not when the upload succeeds.
  EXPECT_TRUE(Logger::PendingErrors().empty());
  ASSERT_TRUE(UploadEnds());

  // Both entries share one body, in the order they were logged.
  EXPECT_EQ(collector.bodies(),
            std::vector<std::string>{tolva::test::ReportEntry("first") + " | \n" + tolva::test::ReportEntry("second 2") + " | \n"});
  EXPECT_EQ(collector.contentTypes(), std::vector<std::string>{"text/plain; charset=utf-8"});
}

TEST_F(LoggerTest, EntriesArrivingDuringAnUploadWaitForTheNextBatch) {
  Collector collector;
  ASSERT_TRUE(collector.started());
  // Held before the address is set, so the first POST is sure to stay unanswered.
  collector.Hold();
  Setting::SetREPORT_ERROR_URL(collector.url());
  Logger::LogError("a");
  Checks(5);
  // Once the body has arrived, the upload is certainly in flight; without this wait the next steps
  // could run before the request was even sent.
  ASSERT_TRUE(WaitFor([&] { return collector.bodies().size() == 1; }));

  Logger::LogError("b");
  Checks(5);  // a batch tick while the upload is in flight takes nothing
  // Polling does not end an upload that has no answer yet, so the state must stay uploading.
  Logger::PollReportUpload();
  EXPECT_TRUE(Logger::isUploading());
  EXPECT_EQ(Logger::PendingErrors(), std::vector<std::string>{tolva::test::ReportEntry("b")});

  collector.Release();
  ASSERT_TRUE(UploadEnds());
  // The tick that fell during the upload took nothing, so "b" needs five further checks to reach
  // the next one.
  Checks(5);
  ASSERT_TRUE(UploadEnds());
  EXPECT_EQ(collector.bodies(), (std::vector<std::string>{tolva::test::ReportEntry("a") + " | \n", tolva::test::ReportEntry("b") + " | \n"}));
}

TEST_F(LoggerTest, FailedUploadIsNotRetriedAndReopensBatching) {
  {
    Collector gone;  // a port that nothing listens on once it is stopped
    ASSERT_TRUE(gone.started());
    Setting::SetREPORT_ERROR_URL(gone.url());
  }
  Logger::LogError("lost");
  Checks(5);
  // A failed request ends the upload as well; otherwise no later batch could start.
  ASSERT_TRUE(UploadEnds());
  // The entry was removed when its batch was taken and is not put back after the failure.
  EXPECT_TRUE(Logger::PendingErrors().empty());

  Collector collector;
  ASSERT_TRUE(collector.started());
  Setting::SetREPORT_ERROR_URL(collector.url());
  Logger::LogError("kept");
  Checks(5);
  ASSERT_TRUE(UploadEnds());
  // Only the new entry arrives, which shows that "lost" was not carried into the next batch.
  EXPECT_EQ(collector.bodies(), std::vector<std::string>{tolva::test::ReportEntry("kept") + " | \n"});
}

TEST_F(LoggerTest, WorkerThreadsLogErrorsWhileTheMainThreadBatches) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) Logger::LogError("t{0} #{1}", t, i);
    });
  for (int i = 0; i < 20; ++i) {
    // This field goes into every entry, so the main thread changes it while the workers are
    // building theirs.
    Logger::platChannel = "channel" + std::to_string(i);
    // Four of the 20 checks are batch ticks, but with no address set they take nothing.
    Logger::CheckReportError();
  }
  for (auto& th : threads) th.join();
  // 4 threads of 50 make 200 entries, well below the limit of 1000, so a lower count would mean
  // one was lost between threads.
  EXPECT_EQ(Logger::PendingErrors().size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
