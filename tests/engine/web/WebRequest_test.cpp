// tolva-test: threads
#include "engine/web/WebRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/web/WebWorker.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FramingPeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorkerSteps.h"


namespace {

using engine::WebRequest;
using engine::WebWorker;
using namespace std::chrono_literals;

// Bounded wait; tests assert on the outcome, never on how long it took.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  return tolva::test::WaitFor(condition, limit);
}

// Gives false when the wait runs out, so callers assert on it before they read any result.
bool WaitDone(const std::shared_ptr<WebRequest>& request) {
  return WaitFor([&] { return request->isDone(); });
}

// Adding i / 251 keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is (1792 + 1)
// & 0xff = 1. A block that is lost, repeated or misplaced therefore shows up in a comparison,
// which a plain i * 7 would hide for shifts of 256.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

using tolva::test::Bytes;


// Runs a real HTTP server on the loopback interface in its own thread. Handlers run outside the
// test's thread, so posted_ and released_ are touched only under mutex_, and stalled_ is atomic.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello world", "text/plain");
      res.set_header("X-Reply", "yes");
    });
    // The number in the path is the body's size, so a test can work out the expected bytes with
    // Pattern.
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Pattern(std::stoul(req.matches[1].str())), "application/octet-stream");
    });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1].str());
      // The body is there so that tests can check that a failed request doesn't hand it out.
      res.set_content("error page", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/hello");
    });
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The copy is stored before the answer goes out, so a test whose request is done finds it
        // in Posted().
        std::lock_guard<std::mutex> lock(mutex_);
        posted_ = req;
      }
      res.set_content(req.body, "application/octet-stream");
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before blocking, so a test can wait until its request has really reached the
      // server.
      ++stalled_;
      WaitReleased();
      res.set_content("late", "text/plain");
    });
    // Sends the first half of a known-length body, then holds until released.
    server_.Get("/half", [this](const httplib::Request&, httplib::Response& res) {
      // The declared length is 524288 bytes. The call at offset 0 sends the first 262144 at once;
      // the one at offset 262144 waits for Release before it sends the rest.
      res.set_content_provider(kHalf * 2, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= kHalf) WaitReleased();
                                 const std::string part = Pattern(kHalf * 2).substr(offset, kHalf);
                                 sink.write(part.data(), part.size());
                                 return true;
                               });
    });
    // Binding before the thread starts makes the port known to the tests, and letting the system
    // pick it keeps parallel runs from clashing.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Holds the test back until the server is running, so neither a request nor TearDown can come
    // before it.
    ASSERT_TRUE(WaitFor([this] { return server_.is_running(); }));
  }

  void TearDown() override {
    // Must come first: a handler still blocked in WaitReleased would hold up the server's shutdown
    // until its own limit ran out.
    Release();
    worker_.reset();  // closes its kept-alive connections, so the server stops at once
    server_.stop();
    // TearDown runs even when SetUp failed before starting the thread, hence the check. The join
    // can return because stop() ends the listening loop.
    if (thread_.joinable()) thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // The flag is never set back, so after this call the blocking handlers answer at once for the
  // rest of the test.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    releasedChanged_.notify_all();
  }

  void WaitReleased() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups and a release that came before the wait. The limit
    // lets a handler finish even if a test ends early without releasing it.
    releasedChanged_.wait_for(lock, 10s, [this] { return released_; });
  }

  // Returns a copy, so the test can inspect it without holding the lock.
  httplib::Request Posted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }

  static constexpr size_t kHalf = 256 * 1024;
  // Held by pointer so that TearDown can destroy it while the server is still running.
  std::unique_ptr<WebWorker> worker_ = std::make_unique<WebWorker>();
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable releasedChanged_;
  bool released_ = false;
  httplib::Request posted_;
  std::atomic<int> stalled_{0};
};

TEST_F(WebRequestTest, GetDeliversBytesTextAndHeaders) {
  auto text = WebRequest::Get(Url("/hello"));
  auto binary = WebRequest::Get(Url("/bytes/5000"));
  auto redirected = WebRequest::Get(Url("/moved"));
  for (auto& r : {text, binary, redirected}) r->Send(*worker_);
  for (auto& r : {text, binary, redirected}) ASSERT_TRUE(WaitDone(r)) << r->url();

  EXPECT_EQ(text->error(), "");
  EXPECT_EQ(text->responseCode(), 200);
  EXPECT_EQ(text->text(), "hello world");
  EXPECT_EQ(text->downloadProgress(), 1.0f);
  // Header names are looked up without regard to case, and an absent header gives an empty string.
  EXPECT_EQ(text->GetResponseHeader("content-TYPE"), "text/plain");
  EXPECT_EQ(text->GetResponseHeader("X-Reply"), "yes");
  EXPECT_EQ(text->GetResponseHeader("X-Absent"), "");
  EXPECT_FALSE(text->MoveNext());

  EXPECT_EQ(binary->error(), "");
  EXPECT_EQ(binary->data(), Bytes(Pattern(5000)));
  EXPECT_EQ(binary->downloadedBytes(), 5000u);

  EXPECT_EQ(redirected->error(), "");
  // The redirect is followed: code and body are those of /hello, not of the 3xx answer.
  EXPECT_EQ(redirected->responseCode(), 200);
  EXPECT_EQ(redirected->text(), "hello world");
}

TEST_F(WebRequestTest, HttpErrorStatusFailsWithStatusLine) {
  const struct {
    int code;
    const char* error;
  } cases[] = {{404, "HTTP/1.1 404 Not Found"}, {500, "HTTP/1.1 500 Internal Server Error"}};
  for (const auto& c : cases) {
    auto r = WebRequest::Get(Url("/status/" + std::to_string(c.code)));
    r->Send(*worker_);
    ASSERT_TRUE(WaitDone(r));
    EXPECT_EQ(r->responseCode(), c.code);
    // An error status makes the request fail with the status line as its error. The body is
    // withheld, but the code and headers stay readable.
    EXPECT_EQ(r->error(), c.error);
    EXPECT_TRUE(r->data().empty());
    EXPECT_EQ(r->GetResponseHeader("Content-Type"), "text/plain");
  }
}

TEST_F(WebRequestTest, PostSendsBodyAndHeadersExactly) {
  // Binary, with NULs and line breaks, and large enough that curl would
  // otherwise ask for 100-continue.
  const std::string body = std::string("a\0b\r\nc", 6) + Pattern(200000);
  auto r = WebRequest::Post(Url("/echo"), body, "application/x-tolva");
  r->SetRequestHeader("X-Token", "a b: c");
  r->Send(*worker_);
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->text(), body);
  httplib::Request seen = Posted();
  EXPECT_EQ(seen.body, body);
  EXPECT_EQ(seen.get_header_value("Content-Type"), "application/x-tolva");
  EXPECT_EQ(seen.get_header_value("X-Token"), "a b: c");
  EXPECT_FALSE(seen.has_header("Expect"));

  // Default content type; a header set later replaces it; empty body.
  auto plain = WebRequest::Post(Url("/echo"), "");
  plain->Send(*worker_);
  ASSERT_TRUE(WaitDone(plain));
  EXPECT_EQ(plain->error(), "");
  EXPECT_EQ(Posted().get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(Posted().body, "");

  auto replaced = WebRequest::Post(Url("/echo"), "{}");
  replaced->SetRequestHeader("content-type", "application/json");
  replaced->Send(*worker_);
  ASSERT_TRUE(WaitDone(replaced));
  EXPECT_EQ(Posted().get_header_value("Content-Type"), "application/json");
  // The name differs in case from the default header, yet it replaces it instead of adding a
  // second one.
  EXPECT_EQ(Posted().get_header_value_count("Content-Type"), 1u);
}

TEST_F(WebRequestTest, HeadersThatWouldBreakTheRequestAreRefused) {
  tolva::test::LogCapture log;
  auto r = WebRequest::Post(Url("/echo"), "x");
  // Three ways to corrupt the header block: a line break that would start another header, a colon
  // inside the name, and an empty name.
  r->SetRequestHeader("X-Bad", "1\r\nX-Injected: 1");
  r->SetRequestHeader("X-Bad:Name", "1");
  r->SetRequestHeader("", "1");
  r->Send(*worker_);
  // Headers are fixed once the request is sent, so this one is refused too and makes the fourth
  // logged error.
  r->SetRequestHeader("X-Late", "1");
  ASSERT_TRUE(WaitDone(r));
  // Refusing a header drops only that header; the request itself still goes through.
  EXPECT_EQ(r->error(), "");
  httplib::Request seen = Posted();
  EXPECT_FALSE(seen.has_header("X-Injected"));
  EXPECT_FALSE(seen.has_header("X-Bad"));
  EXPECT_FALSE(seen.has_header("X-Late"));
  EXPECT_EQ(log.Errors().size(), 4u);
}

TEST_F(WebRequestTest, ProgressIsPartialMidwayAndOneWhenDone) {
  auto r = WebRequest::Get(Url("/half"));
  EXPECT_EQ(r->downloadProgress(), 0.0f);
  r->Send(*worker_);
  // The server holds the second half back, so the request can't finish between this wait and
  // Release, and the checks below see a stable midpoint.
  ASSERT_TRUE(WaitFor([&] { return r->downloadedBytes() >= kHalf; }));
  EXPECT_FALSE(r->isDone());
  EXPECT_TRUE(r->MoveNext());
  // Half of the body is 262144 / 524288 = 0.5; the slightly lower bound leaves room for rounding.
  EXPECT_GE(r->downloadProgress(), 0.49f);
  EXPECT_LT(r->downloadProgress(), 1.0f);
  EXPECT_TRUE(r->data().empty());  // nothing is handed out before the end
  EXPECT_EQ(r->error(), "");
  Release();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->downloadProgress(), 1.0f);
  EXPECT_EQ(r->data(), Bytes(Pattern(kHalf * 2)));
}

TEST_F(WebRequestTest, TransportFailuresGiveErrorTextAndNoCode) {
  auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(tolva::test::FramingPeer::UnusedPort()) + "/x");
  auto timedOut = WebRequest::Get(Url("/stall"));
  // Has to expire before the /stall handler stops waiting after 10 s, or the request would get a
  // normal answer.
  timedOut->SetTimeout(1);
  auto unsupported = WebRequest::Get("ftp://127.0.0.1/x");
  for (auto& r : {refused, timedOut, unsupported}) r->Send(*worker_);
  for (auto& r : {refused, timedOut, unsupported}) {
    ASSERT_TRUE(WaitDone(r)) << r->url();
    EXPECT_NE(r->error(), "") << r->url();
    // Zero stands for no HTTP answer at all, unlike a 404, which is an error with a code.
    EXPECT_EQ(r->responseCode(), 0) << r->url();
    EXPECT_TRUE(r->data().empty()) << r->url();
  }
  EXPECT_NE(timedOut->error().find("timed out"), std::string::npos) << timedOut->error();
}

TEST_F(WebRequestTest, ReadsLocalFilesByUrlAndPath) {
  // Process id and port in the name keep runs at the same time out of each other's directory.
  const auto dir = std::filesystem::path(::testing::TempDir()) /
                   ("web_" + std::to_string(::getpid()) + "_" + std::to_string(port_));
  std::filesystem::create_directories(dir / "sub dir");
  // The space and the percent sign are characters a URL has to escape, as %20 and %25, so the
  // plain and the escaped spelling differ.
  const auto file = dir / "sub dir" / "a%b.bytes";
  const std::string content = Pattern(300000);
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // the first request reads it.
  std::ofstream(file, std::ios::binary) << content;
  const std::string path = file.string();
  std::string escaped = dir.string() + "/sub%20dir/a%25b.bytes";

  // A plain path and a file URL, escaped or not, reach the same file, and localhost counts as this
  // machine. A missing file, a directory and another host's name are errors.
  const struct {
    std::string url;
    bool ok;
  } cases[] = {
      {path, true},
      {"file://" + path, true},  // glued, unescaped
      {"file://" + escaped, true},
      {"file://localhost" + escaped, true},
      {(dir / "missing.bytes").string(), false},
      {"file://" + (dir / "missing.bytes").string(), false},
      {dir.string(), false},
      {"file://elsewhere" + path, false},
  };
  for (const auto& c : cases) {
    auto r = WebRequest::Get(c.url);
    r->Send(*worker_);
    ASSERT_TRUE(WaitDone(r)) << c.url;
    // Stays 0 even on success, since no HTTP exchange takes place; callers must judge a file read
    // by its error text.
    EXPECT_EQ(r->responseCode(), 0) << c.url;
    if (c.ok) {
      EXPECT_EQ(r->error(), "") << c.url;
      EXPECT_EQ(r->data(), Bytes(content)) << c.url;
    } else {
      EXPECT_NE(r->error(), "") << c.url;
      EXPECT_TRUE(r->data().empty()) << c.url;
    }
  }
  auto missing = WebRequest::Get((dir / "missing.bytes").string());
  missing->Send(*worker_);
  ASSERT_TRUE(WaitDone(missing));
  EXPECT_EQ(missing->error(),
            "Cannot read file " + (dir / "missing.bytes").string() + ": No such file or directory");
  std::filesystem::remove_all(dir);
}

TEST_F(WebRequestTest, ManyRequestsAtOnceIncludingDroppedOnes) {
  std::vector<std::shared_ptr<WebRequest>> kept;
  for (int i = 0; i < 12; ++i) {
    // Each size is different, so an answer delivered to the wrong request would be noticed.
    auto r = WebRequest::Get(Url("/bytes/" + std::to_string(10000 + i * 997)));
    r->Send(*worker_);
    // Skips i = 2, 5, 8 and 11, which leaves eight downloads in kept. The worker has to cope with
    // requests whose sender holds no reference any more.
    if (i % 3 == 2) continue;  // dropped by its owner while running
    kept.push_back(r);
  }
  auto post = WebRequest::Post(Url("/echo"), "report");
  post->Send(*worker_);
  kept.push_back(post);
  for (auto& r : kept) ASSERT_TRUE(WaitDone(r)) << r->url();
  // Stops one short because the last entry is the post, which is checked separately.
  for (size_t k = 0; k + 1 < kept.size(); ++k) {
    // Maps the position in kept back to i, past the dropped ones: k = 0, 1, 2, 3, 4 gives i = 0,
    // 1, 3, 4, 6.
    const int i = static_cast<int>(k / 2 * 3 + k % 2);
    EXPECT_EQ(kept[k]->error(), "");
    EXPECT_EQ(kept[k]->data(), Bytes(Pattern(10000 + i * 997))) << kept[k]->url();
  }
  EXPECT_EQ(post->text(), "report");
}

TEST_F(WebRequestTest, AbortEndsRequestAtOnceAndWorkerGoesOn) {
  auto r = WebRequest::Get(Url("/stall"));
  r->Send(*worker_);
  // Makes sure the request is held at the server, so that Abort meets a running transfer and not
  // one still waiting to start.
  ASSERT_TRUE(WaitFor([&] { return stalled_ == 1; }));
  EXPECT_FALSE(r->isDone());
  r->Abort();
  // Checked without waiting: Abort finishes the request before it returns.
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), "aborted");
  EXPECT_TRUE(r->data().empty());
  r->Abort();  // no effect once done

  auto never = WebRequest::Get(Url("/hello"));
  never->Abort();
  // A request aborted before it was sent is already done, and sending it doesn't revive it.
  never->Send(*worker_);
  EXPECT_EQ(never->error(), "aborted");

  // Lets the stalled handler send its answer to the request that was aborted, while the same
  // worker serves a new one.
  Release();
  auto next = WebRequest::Get(Url("/hello"));
  next->Send(*worker_);
  ASSERT_TRUE(WaitDone(next));
  EXPECT_EQ(next->text(), "hello world");
  EXPECT_EQ(r->error(), "aborted");  // the late answer changed nothing
}

TEST_F(WebRequestTest, DestroyingWorkerAbortsRequestsInFlight) {
  auto worker = std::make_unique<WebWorker>();
  auto stalled = WebRequest::Get(Url("/stall"));
  stalled->Send(*worker);
  ASSERT_TRUE(WaitFor([&] { return stalled_ == 1; }));
  auto dropped = WebRequest::Get(Url("/stall"));
  dropped->Send(*worker);
  // One request still has an owner and the other doesn't when the worker goes; its destructor has
  // to handle both.
  dropped.reset();
  worker.reset();
  // No wait here either: once the destructor returns, requests in flight are already marked as
  // done.
  EXPECT_TRUE(stalled->isDone());
  EXPECT_EQ(stalled->error(), "aborted");
}

TEST_F(WebRequestTest, SendUsesCurrentWorker) {
  // The fixture's worker is never installed as current, which is why the other tests pass it to
  // Send.
  EXPECT_NE(&WebWorker::Current(), worker_.get());
  {
    WebWorker installed;
    WebWorker::SetCurrent(&installed);
    EXPECT_EQ(&WebWorker::Current(), &installed);
    auto r = WebRequest::Get(Url("/hello"));
    r->Send();
    ASSERT_TRUE(WaitDone(r));
    EXPECT_EQ(r->text(), "hello world");
  }
  // A destroyed worker uninstalls itself; the process-wide one takes over.
  auto r = WebRequest::Get(Url("/hello"));
  // TearDown can't destroy the process-wide worker, so a connection it kept alive could delay the
  // server's stop.
  r->SetRequestHeader("Connection", "close");  // that worker outlives the server
  r->Send();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r->text(), "hello world");
}

}  // namespace
