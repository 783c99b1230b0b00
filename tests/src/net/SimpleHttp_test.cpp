// tolva-test: threads
#include "src/net/SimpleHttp.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/time/Time.h"
#include "engine/world/World.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WorkerSteps.h"

namespace {

using tolva::test::LogCapture;
using tolva::test::TestHttpServer;
using namespace std::chrono_literals;
using Www = std::shared_ptr<engine::WebRequest>;

using tolva::test::Bytes;

// Runs SimpleHttp requests against a real local HTTP server and checks what reaches the server,
// what the callback gets and when the request's object goes away. Handlers run on the server's
// thread and share the last request and the release flag with the test under mutex_. The
// callback's results carry no lock: the test steps world_ until the callback has run, then reads
// them. A request to /slow stays open until Release() or five seconds have passed, which gives the
// time-out tests an answer that doesn't come.
class SimpleHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      res.set_header("Connection", "close");
      res.set_content("posted:" + req.body, "text/plain");
    });
    server_.server().Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      res.set_header("Connection", "close");
      res.set_content("got", "text/plain");
    });
    server_.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Connection", "close");
      res.status = 404;
    });
    // Answers only once the test lets it (bounded), so a request stays pending.
    auto slow = [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // The wait gives up the lock, so Release() can take it meanwhile. The predicate is checked
      // before waiting, so a release that came before the request isn't lost. The flag isn't
      // cleared again within a test: later slow requests are answered at once.
      released_.wait_for(lock, 5s, [this] { return release_; });
      res.set_header("Connection", "close");
      res.set_content("late", "text/plain");
    };
    server_.server().Get("/slow", slow);
    server_.server().Post("/slow", slow);
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    // Must come before Stop(): a /slow handler still waiting would otherwise hold on until its
    // five seconds run out.
    Release();
    server_.Stop();
  }

  void Seen(const httplib::Request& req) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ = {req.method, req.body, req.get_header_value("X-Token")};
  }
  // What the server saw last (written on its thread).
  struct Request {
    std::string method, body, token;
  };
  // Returns a copy made under the lock, so the caller can read it while the server's thread writes
  // the next one.
  Request LastRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  // A callback that records what it got.
  HttpCallback Record() {
    // The callback holds a bare `this`, so it must not outlive the fixture. Storing the pointer in
    // got_ keeps the finished request readable after its SimpleHttp object is gone; a time-out
    // sets got_ to null.
    return [this](Www www) {
      ++calls_;
      if (!www) ++nullCalls_;
      got_ = www;
    };
  }
  size_t Instances() { return world_.FindObjectsOfType<SimpleHttp>(true).size(); }
  bool StepUntil(const std::function<bool()>& done) {
    return tolva::test::StepUntilWithWorker(world_, done, 5000);
  }

  engine::World world_;
  TestHttpServer server_;
  // Declared after server_, so destroyed before it, though the handlers use them. That's why
  // TearDown stops the server instead of leaving it to the destructor.
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  Request seen_;
  int calls_ = 0;
  int nullCalls_ = 0;  // calls that got no request (timed out)
  Www got_;
};

TEST_F(SimpleHttpTest, PostSendsBodyAndHeadersAndEndsWithTheFinishedRequest) {
  SimpleHttp::HttpPost(server_.Url("/echo"), {{"X-Token", "t1"}}, Bytes("hello"), Record(), 10);
  ASSERT_EQ(Instances(), 1u);
  SimpleHttp* http = world_.FindObjectOfType<SimpleHttp>(true);
  EXPECT_EQ(http->gameObject()->name(), "SimpleHttp");
  EXPECT_TRUE(http->gameObject()->persistent()) << "survives scene loads";

  ASSERT_TRUE(StepUntil([&] { return calls_ > 0; }));
  ASSERT_NE(got_, nullptr);
  EXPECT_TRUE(got_->isDone());
  EXPECT_EQ(got_->error(), "");
  EXPECT_EQ(got_->text(), "posted:hello");
  const Request seen = LastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "hello");
  EXPECT_EQ(seen.token, "t1");
  EXPECT_EQ(Instances(), 0u) << "destroyed at once";
  // Further frames would show a second call.
  world_.StepFrames(5);
  EXPECT_EQ(calls_, 1);
}

TEST_F(SimpleHttpTest, GetSendsARealGetAndEndsLikeAPost) {
  // A body is passed along to show that it doesn't turn the request into a POST.
  SimpleHttp::HttpGet(server_.Url("/hello"), {{"X-Token", "t2"}}, Bytes("ignored"), Record(), 10);
  ASSERT_TRUE(StepUntil([&] { return calls_ > 0; }));
  ASSERT_NE(got_, nullptr);
  EXPECT_EQ(got_->text(), "got");
  EXPECT_EQ(LastRequest().method, "GET");
  EXPECT_EQ(LastRequest().token, "t2");
  EXPECT_EQ(Instances(), 0u);

  // HTTP errors aren't examined: the callback reads them.
  calls_ = 0;
  SimpleHttp::HttpGet(server_.Url("/missing"), {}, {}, Record(), 10);
  // Without the reset of calls_ above, the 1 left from the first request would end this wait
  // before the answer came.
  ASSERT_TRUE(StepUntil([&] { return calls_ > 0; }));
  ASSERT_NE(got_, nullptr);
  EXPECT_EQ(got_->error(), "HTTP/1.1 404 Not Found");
}

TEST_F(SimpleHttpTest, TimeOutOfZeroEndsInTheFirstFrameWithNothing) {
  SimpleHttp::HttpPost(server_.Url("/slow"), {}, Bytes("b"), Record(), 0);
  // Even with a limit of 0 the callback doesn't run inside HttpPost; it takes a step of the world.
  EXPECT_EQ(calls_, 0);
  world_.Step();
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(nullCalls_, 1);
  EXPECT_EQ(Instances(), 0u);
  // Lets the server answer after the time-out: the late answer must not reach the callback.
  Release();
  world_.StepFrames(10);
  EXPECT_EQ(calls_, 1) << "called at most once";
}

TEST_F(SimpleHttpTest, TimeOutCountsScaledFrameTime) {
  engine::Time::SetTimeScale(0);
  SimpleHttp::HttpGet(server_.Url("/slow"), {}, {}, Record(), 0.1f);
  world_.StepFrames(30, 0.1);  // three real seconds, no game time
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(Instances(), 1u);
  engine::Time::SetTimeScale(1);
  // At scale 0 the 30 frames added 0 s. Now six frames make 0.1 s, right at the limit, where
  // rounding could decide; the seventh is clearly past it.
  world_.StepFrames(7, 1.0 / 60);  // 0.117 s
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(nullCalls_, 1);
  EXPECT_EQ(Instances(), 0u);
}

TEST_F(SimpleHttpTest, ThrowingCallbacksAreLoggedAndTheObjectStillGoes) {
  struct Case {
    const char* name;
    std::string path;
    float timeOut;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"completion", "/echo", 10, "http complete callback got exception boom\n"},
      {"time-out", "/slow", 0, "http timeout callback got exception boom\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, as the check below expects exactly one line.
    LogCapture log;
    int calls = 0;
    SimpleHttp::HttpPost(
        server_.Url(c.path), {}, Bytes("x"),
        [&](Www) {
          // Counted before the throw, or the wait below would never see the call.
          ++calls;
          throw std::runtime_error("boom");
        },
        c.timeOut);
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    world_.StepFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{c.line});
    EXPECT_EQ(Instances(), 0u);
  }
}

TEST_F(SimpleHttpTest, RequestsRunSideBySideEachOnItsOwnObject) {
  int slowCalls = 0;
  // A null request adds 100, so the final count of 1 proves both a single call and a real answer;
  // one time-out would give 100.
  SimpleHttp::HttpPost(server_.Url("/slow"), {}, {}, [&](Www www) { slowCalls += www ? 1 : 100; }, 10);
  SimpleHttp::HttpPost(server_.Url("/echo"), {}, Bytes("fast"), Record(), 10);
  EXPECT_EQ(Instances(), 2u);
  ASSERT_TRUE(StepUntil([&] { return calls_ > 0; }));
  EXPECT_EQ(got_->text(), "posted:fast");
  EXPECT_EQ(Instances(), 1u);
  Release();
  ASSERT_TRUE(StepUntil([&] { return slowCalls > 0; }));
  EXPECT_EQ(slowCalls, 1);
  EXPECT_EQ(Instances(), 0u);
  // An empty description starts nothing.
  SimpleHttp* idle = SimpleHttp::newInstance();
  idle->StartHttp(nullptr);
  world_.StepFrames(3);
  // With no request there is nothing to finish or time out, so the object stays.
  EXPECT_EQ(Instances(), 1u);
}

}  // namespace
