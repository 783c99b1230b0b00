// tolva-test: threads
#include "host/tools/ContentServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using tolva::test::TempDir;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A TCP client that sends exactly what a test says, for requests no
// well-behaved client makes (trickled heads, oversized chunked bodies).
class RawClient {
 public:
  // Does not throw: if socket() or connect() fails, only connected_ tells, so callers check
  // connected() before relying on the connection.
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time in its destructor.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed or reset the connection.
  bool Send(std::string_view data) {
    while (!data.empty()) {
      // send() may take only part of the data, so the loop goes on with the rest. Without
      // MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and by
      // default end the whole test process.
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until `done(received)` holds, the server closes, or `limit` passes.
  // closed() tells whether the server closed.
  std::string ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
    std::string got;
    const auto deadline = Clock::now() + limit;
    while (!done(got)) {
      // The time left is worked out anew each round, so a server that trickles bytes cannot
      // stretch the wait past the limit. The cast rounds down, so less than a millisecond left
      // counts as none.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      // A time-out and an interrupted poll both go back to the loop, where the deadline decides
      // whether to go on.
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      // Zero is an orderly close and a negative result a reset or other error; both count as
      // closed, and what came before is still returned.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // The result may hold bytes after the blank line, since a read takes whatever has arrived. On a
  // time-out or a close it is the partial head, so callers check the content.
  std::string ReadHead(std::chrono::milliseconds limit = 20s) {
    return ReadUntil([](const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; }, limit);
  }
  bool closed() const { return closed_; }
  // Ends both directions, which also wakes a thread blocked in Send.
  void Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_;
  bool connected_ = false;
  // Set only by ReadUntil when it meets the end of the connection; a failed Send or the client's
  // own Shutdown leaves it as it is.
  bool closed_ = false;
};

// The body as chunks of at most 64 KB, then the last chunk.
std::string Chunked(std::string_view body) {
  std::string out;
  // Sizes are written in hex: a body of 65537 bytes goes out as a chunk headed "10000" and one
  // headed "1". An empty body skips the loop and is just the last chunk.
  for (size_t at = 0; at < body.size(); at += 65536) {
    const std::string_view piece = body.substr(at, 65536);
    std::ostringstream size;
    size << std::hex << piece.size();
    out += size.str() + "\r\n";
    out += piece;
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

// Sends one POST on its own connection while reading the answer, so an early
// refusal is seen even while the body is still going out; the status code, or
// 0 without an answer.
enum class Framing { Length, Chunked, None };

int PostRaw(int port, const std::string& contentType, const std::string& body, Framing framing) {
  RawClient raw(port);
  if (!raw.connected()) return 0;
  std::string head = "POST /report HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType + "\r\n";
  if (framing == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
  if (framing == Framing::Length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "\r\n";
  // The body goes out on a second thread because a large one can fill the socket buffers and block
  // Send while the server has already answered and stopped reading.
  std::thread sender([&] { raw.Send(head + (framing == Framing::Chunked ? Chunked(body) : body)); });
  const std::string reply = raw.ReadHead();
  // Must come before the join: it wakes a sender that is still blocked because nobody reads the
  // rest of the body. The join in turn must come before the locals the thread refers to go away.
  raw.Shutdown();
  sender.join();
  // "HTTP/1.1 " is nine characters, so the code sits at positions 9 to 11 and a usable reply has
  // at least twelve: "HTTP/1.1 413" gives 413.
  if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

// Gives each test its own folder and a server already running on its www subfolder. The secret
// file lies beside www, so a response containing "outside" means the server left its root.
class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("www/version.txt", "1.2.3");
    // The length is given because the content holds a NUL byte, at which a plain literal would
    // end: eight letters and three more bytes make 11.
    dir_.Write("www/v1.2.3/lua.assetbundle", std::string("TOLVABND\0\x01\xff", 11));
    dir_.Write("www/v1.2.3/package_name.bytes", "Test");
    dir_.Write("www/empty.txt", "");
    dir_.Write("secret.txt", "outside");
    // One link leads out of the served folder and one stays inside, so tests can tell a check of
    // the link's target from a ban on links.
    fs::create_symlink(dir_.Path("secret.txt"), dir_.Path("www/link-out.txt"));
    fs::create_symlink(dir_.Path("www/version.txt"), dir_.Path("www/link-in.txt"));
    ASSERT_TRUE(server_.Start()) << server_.error();
  }

  // Declared before server_, so the folder exists when the server is built and outlives it at
  // teardown.
  TempDir dir_{"tolva-serve"};
  ContentServer server_{dir_.Path("www")};
  // Each call makes a new client with its own connection. The time-outs turn a server that hangs
  // into a failed request instead of a stuck test.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server_.port());
    c.set_connection_timeout(5);
    c.set_read_timeout(5);
    return c;
  }
};

TEST_F(ContentServerTest, ServesFilesWithLengthAndType) {
  EXPECT_GT(server_.port(), 0);
  EXPECT_EQ(server_.url(), "http://127.0.0.1:" + std::to_string(server_.port()) + "/");
  auto c = Client();
  // %6C is the letter l, so that path names lua.assetbundle again and shows that paths are decoded
  // before the file is looked up.
  const struct {
    std::string path, body, type;
  } cases[] = {
      {"/version.txt", "1.2.3", "text/plain; charset=utf-8"},
      {"/v1.2.3/lua.assetbundle", std::string("TOLVABND\0\x01\xff", 11), "application/octet-stream"},
      {"/v1.2.3/package_name.bytes", "Test", "application/octet-stream"},
      {"/link-in.txt", "1.2.3", "text/plain; charset=utf-8"},  // a link that stays inside is fine
      {"/v1.2.3/%6Cua.assetbundle", std::string("TOLVABND\0\x01\xff", 11), "application/octet-stream"},
      {"/empty.txt", "", "text/plain; charset=utf-8"},
  };
  for (const auto& k : cases) {
    auto res = c.Get(k.path.c_str());
    // A result without a response is false and must not be dereferenced, so this has to stop the
    // test rather than just note a failure.
    ASSERT_TRUE(res) << k.path;
    EXPECT_EQ(res->status, 200) << k.path;
    EXPECT_EQ(res->body, k.body) << k.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), k.type) << k.path;
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(k.body.size())) << k.path;
  }
}

TEST_F(ContentServerTest, OneConnectionCarriesManyRequests) {
  RawClient raw(server_.port());
  const std::string get = "GET /version.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // All three requests go out in one piece, so the later ones may already be waiting at the server
  // while it answers the first.
  ASSERT_TRUE(raw.Send(get + get + "HEAD /version.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  // The HEAD is last, so by the time its status line is seen both GET bodies have arrived and can
  // be counted.
  const std::string replies =
      raw.ReadUntil([&](const std::string& s) { return count(s, "HTTP/1.1 200") == 3; }, 10s);
  EXPECT_EQ(count(replies, "HTTP/1.1 200"), 3u) << replies;
  EXPECT_EQ(count(replies, "\r\n\r\n1.2.3"), 2u) << replies;  // HEAD has no body
  EXPECT_FALSE(raw.closed());
  ASSERT_TRUE(raw.Send(get));
  EXPECT_NE(raw.ReadHead().find("200 OK"), std::string::npos);
}

TEST_F(ContentServerTest, MissingIs404AndNothingOutsideTheFolderIsServed) {
  auto c = Client();
  // Folders that exist, "/" and "/v1.2.3", get the same answer as names that don't: there is no
  // listing and no index page.
  for (const char* path : {"/", "/missing.txt", "/v1.2.3", "/v9.9.9/res_map.txt"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  // Dot segments are refused even where they would resolve inside the folder, as in
  // "/./version.txt". The encoded forms stand for a dot (%2e), a slash (%2f), a backslash (%5c)
  // and a NUL (%00), so the check has to hold after decoding.
  for (const char* path :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/v1.2.3/..%2f..%2fsecret.txt", "//etc/passwd", "/link-out.txt",
        "/v1.2.3/../version.txt", "/./version.txt", "/a%5c..%5csecret.txt", "/version.txt%00.png"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 403) << path;
    EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
  }
}

TEST_F(ContentServerTest, PostBodiesAreAppendedToTheReportLogOneBatchEach) {
  auto c = Client();
  auto first = c.Post("/report", "error one | \n", "text/plain");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  ASSERT_TRUE(c.Post("/any/other/path", "error two", "text/plain"));
  // The request path plays no part in where a report lands. The server adds one newline to each
  // body, so the first, which already ends in one, leaves an empty line behind it.
  EXPECT_EQ(dir_.Read("www/reports.log"), "error one | \n\nerror two\n");

  // Concurrent reports each land whole.
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([this, i] {
      // Each thread has its own client, so the posts travel on separate connections and can
      // overlap at the server.
      auto own = Client();
      for (int k = 0; k < 5; ++k)
        own.Post("/", "batch-" + std::to_string(i) + "-" + std::to_string(k) + std::string(2000, 'x'), "text/plain");
    });
  for (auto& t : senders) t.join();
  // A set, because the order in which the four threads' batches land is not fixed. A batch broken
  // up by another would be missing here and leave fragments that raise the count.
  std::set<std::string> lines;
  std::istringstream log(dir_.Read("www/reports.log"));
  for (std::string line; std::getline(log, line);) lines.insert(line);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 5; ++k)
      EXPECT_TRUE(lines.count("batch-" + std::to_string(i) + "-" + std::to_string(k) + std::string(2000, 'x')));
  EXPECT_EQ(lines.size(), 3u + 20u);  // "error one | ", "", "error two" and the twenty batches

  auto tooLarge = c.Post("/", std::string(ContentServer::kMaxPostBytes + 1, 'x'), "text/plain");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
}

TEST_F(ContentServerTest, PostBodiesOfEveryEncodingAreCappedAndLoggedWhole) {
  const size_t cap = ContentServer::kMaxPostBytes;
  // Logged as it was sent, boundary lines included: the expected log takes the raw body and not
  // the parsed form field.
  const std::string multipart =
      "--xyz\r\nContent-Disposition: form-data; name=\"report\"\r\n\r\nerror three\r\n--xyz--\r\n";
  const struct {
    std::string type, body;
    Framing framing;
    int status;
  } cases[] = {
      {"text/plain", "plain-" + std::string(20000, 'p'), Framing::Length, 200},
      {"application/x-www-form-urlencoded", "form=" + std::string(20000, 'f'), Framing::Length, 200},
      {"multipart/form-data; boundary=xyz", multipart, Framing::Length, 200},
      {"text/plain", "chunked-" + std::string(20000, 'c'), Framing::Chunked, 200},
      {"text/plain", std::string(cap, 'k'), Framing::Chunked, 200},  // exactly the cap
      {"text/plain", "", Framing::None, 200},                        // no length, no chunks: an empty body
      {"text/plain", std::string(cap + 1, 'L'), Framing::Length, 413},
      {"text/plain", std::string(cap + 1, 'C'), Framing::Chunked, 413},
      {"application/x-www-form-urlencoded", std::string(cap + 1, 'F'), Framing::Chunked, 413},
  };
  // Grows only with accepted bodies, so comparing the whole log after each case also shows that no
  // part of a refused body was written. The empty body still adds its newline.
  std::string expected;
  for (const auto& k : cases) {
    EXPECT_EQ(PostRaw(server_.port(), k.type, k.body, k.framing), k.status) << k.type << " " << k.body.size();
    if (k.status == 200) expected += k.body + "\n";
    // Each answer comes after its body is logged (or refused).
    EXPECT_TRUE(dir_.Read("www/reports.log") == expected) << k.type << " " << k.body.size();
  }
  auto after = Client().Get("/version.txt");  // a refusal leaves the server serving
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "1.2.3");
}

TEST(ContentServerLimitsTest, TheReportLogRotatesAtItsBound) {
  TempDir dir("tolva-serve");
  dir.Write("www/version.txt", "1");
  ContentServerLimits limits;
  // Each body is 15002 or 15003 bytes, under this limit, so none is refused for its size.
  limits.maxPostBytes = 16 * 1024;
  // With its newline a report takes 15003 bytes or slightly more. Four fit in 65536 (60012), five
  // do not (75015), so two log files hold at most eight of the twelve.
  limits.maxLogBytes = 64 * 1024;
  ContentServer server(dir.Path("www"), limits);
  ASSERT_TRUE(server.Start()) << server.error();
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(5);
  std::vector<std::string> bodies;
  for (int i = 0; i < 12; ++i) {
    bodies.push_back(std::to_string(i) + "-" + std::string(15000, 'r'));
    auto res = c.Post("/", bodies.back(), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Checked after each post, so a log that outgrows its bound and is only trimmed later fails
    // too.
    EXPECT_LE(fs::file_size(dir.Path("www/reports.log")), limits.maxLogBytes);
  }
  // The newest reports are in reports.log, the ones before them in reports.log.1,
  // each whole; older ones are gone.
  const std::string current = dir.Read("www/reports.log"), previous = dir.Read("www/reports.log.1");
  EXPECT_LE(previous.size(), limits.maxLogBytes);
  EXPECT_TRUE(current.ends_with(bodies[11] + "\n"));
  // The older file goes first, which puts the reports back in the order they were sent, even if
  // the last four are spread over both files.
  EXPECT_TRUE((previous + current).ends_with(bodies[8] + "\n" + bodies[9] + "\n" + bodies[10] + "\n" + bodies[11] + "\n"));
  std::istringstream lines(previous + current);
  for (std::string line; std::getline(lines, line);) {
    // A report cut in two by the rotation would show up as a line that matches no body.
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), line), bodies.end()) << line.substr(0, 20);
    EXPECT_NE(line, bodies[0]);
  }
}

TEST_F(ContentServerTest, TheReportLogAndDotFilesAreNotServed) {
  // The post creates reports.log, so its 404 below is a refusal and not just a missing file.
  ASSERT_TRUE(Client().Post("/", "a private report", "text/plain"));
  dir_.Write("www/reports.log.1", "an older private report");
  dir_.Write("www/.env", "KEY=1");
  dir_.Write("www/.git/config", "[core]");
  dir_.Write("www/v1.2.3/.hidden", "x");
  // The aliases have ordinary names, so a check of the requested name alone would let them
  // through; the link's target has to be judged as well.
  fs::create_symlink(dir_.Path("www/reports.log"), dir_.Path("www/log-alias.txt"));
  fs::create_symlink(dir_.Path("www/.env"), dir_.Path("www/env-alias.txt"));
  auto c = Client();
  // %72 is the letter r. These answer 404 like a missing file, where paths that leave the folder
  // get 403.
  for (const char* path : {"/reports.log", "/reports.log.1", "/%72eports.log", "/log-alias.txt", "/.env",
                           "/.git/config", "/v1.2.3/.hidden", "/env-alias.txt"}) {
    auto get = c.Get(path);
    ASSERT_TRUE(get) << path;
    EXPECT_EQ(get->status, 404) << path;
    EXPECT_EQ(get->body.find("private"), std::string::npos) << path;
    auto head = c.Head(path);
    ASSERT_TRUE(head) << path;
    EXPECT_EQ(head->status, 404) << path;
  }
  EXPECT_EQ(c.Get("/version.txt")->status, 200);
}

TEST(ContentServerLimitsTest, SlowRequestsAreCutOffAtTheirDeadline) {
  TempDir dir("tolva-serve");
  dir.Write("www/version.txt", "1");
  ContentServerLimits limits;
  limits.headerTimeout = 1s;
  limits.bodyTimeout = 1s;
  ContentServer server(dir.Path("www"), limits);
  ASSERT_TRUE(server.Start()) << server.error();
  // Each head drip is a complete header line, but the blank line that ends the head is never sent.
  // The body case promises 100000 bytes and delivers at most 100, one per drip.
  const struct {
    const char* what;
    std::string head, drip;
  } cases[] = {
      {"head", "GET /version.txt HTTP/1.1\r\n", "X-Slow: 1\r\n"},
      {"body", "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", "x"},
  };
  for (const auto& k : cases) {
    RawClient raw(server.port());
    ASSERT_TRUE(raw.Send(k.head)) << k.what;
    // Drips faster than any per-read time-out, for at most ten seconds.
    std::atomic<bool> stop{false};
    std::thread dripper([&] {
      for (int i = 0; i < 100 && !stop && raw.Send(k.drip); ++i) std::this_thread::sleep_for(100ms);
    });
    // The condition never holds, so this reads until the server closes or ten seconds pass, well
    // beyond the one-second limits.
    const std::string reply = raw.ReadUntil([](const std::string&) { return false; }, 10s);
    stop = true;
    raw.Shutdown();
    dripper.join();
    // Only ReadUntil sets this, and it returned before Shutdown, so it shows the server's own
    // close and not the client's.
    EXPECT_TRUE(raw.closed()) << k.what;
    EXPECT_EQ(reply.find("200 OK"), std::string::npos) << k.what;
    if (std::string_view(k.what) == "body") {
      EXPECT_TRUE(reply.starts_with("HTTP/1.1 408")) << reply;
    }
  }
  // The bytes of the unfinished body must not have reached the log.
  EXPECT_FALSE(fs::exists(dir.Path("www/reports.log")));
}

TEST_F(ContentServerTest, SlowClientsDoNotHoldUpOthers) {
  // Sixteen clients that send a header line now and then; each read alone is
  // well within its time-out.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawClient>(server_.port()));
    ASSERT_TRUE(slow.back()->Send("GET /version.txt HTTP/1.1\r\n"));
  }
  std::atomic<bool> stop{false};
  std::thread dripper([&] {
    while (!stop) {
      for (auto& s : slow) s->Send("X-Slow: 1\r\n");
      // The one-second pause is cut into tenths so that the thread notices stop soon.
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  httplib::Client c("127.0.0.1", server_.port());
  // Shorter than the time the slow clients stay connected, so a server whose workers were all held
  // by them would fail these requests.
  c.set_connection_timeout(3);
  c.set_read_timeout(3);
  for (int i = 0; i < 3; ++i) {
    auto res = c.Get("/version.txt");
    EXPECT_TRUE(res && res->body == "1.2.3") << i;
  }
  stop = true;
  // Before the join, since the dripper could be blocked in a Send; the clients themselves must
  // live until it has ended.
  for (auto& s : slow) s->Shutdown();
  dripper.join();
}

TEST_F(ContentServerTest, LargeFilesAreReadFromDiskAsTheyAreSent) {
  // A sparse 64 MB file with marks at both ends.
  constexpr size_t kSize = size_t(64) << 20;
  const std::string path = dir_.Path("www/v1.2.3/big.assetbundle");
  {
    std::ofstream out(path, std::ios::binary);
    out << "HEAD";
    // Seeking past the end leaves a hole that takes little disk space; the four bytes written here
    // bring the size to exactly kSize.
    out.seekp(kSize - 4);
    out << "old!";
  }
  ASSERT_EQ(fs::file_size(path), kSize);

  httplib::Client c("127.0.0.1", server_.port());
  c.set_read_timeout(20);
  // A fixed small receive buffer keeps what is in flight far below the file's size.
  c.set_socket_options([](socket_t sock) {
    int bytes = 256 * 1024;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  });
  size_t received = 0;
  std::string head, tail;
  bool rewritten = false, othersServed = false;
  // The callback runs as data arrives and this client reads nothing more until it returns, so the
  // request made inside it is answered while the large download is stalled.
  auto res = c.Get("/v1.2.3/big.assetbundle", [&](const char* data, size_t n) {
    // Pieces can be of any size, so the first four bytes are gathered across as many as it takes.
    if (head.size() < 4) head.append(data, std::min(n, 4 - head.size()));
    received += n;
    if (!rewritten && received >= (1u << 20)) {
      // A megabyte in: the server still answers others, and the end of the
      // file, changed now, reaches this client as it is on disk now.
      auto other = Client().Get("/version.txt");
      othersServed = other && other->body == "1.2.3";
      // Opening for both reading and writing keeps the existing content, where writing alone would
      // truncate the file in mid-download. The stream is flushed when it goes out of scope at the
      // end of this block.
      std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(kSize - 4);
      f << "new!";
      rewritten = true;
    }
    const size_t last = std::min<size_t>(n, 4);
    // Keeps the last four bytes seen, even when a piece is shorter: "abcd" followed by "ef" makes
    // six characters, the first two are dropped and "cdef" stays.
    tail = (tail + std::string(data + n - last, last)).substr(tail.size() + last > 4 ? tail.size() + last - 4 : 0);
    return true;
  });
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(kSize));
  EXPECT_EQ(received, kSize);
  EXPECT_EQ(head, "HEAD");
  EXPECT_TRUE(othersServed);
  EXPECT_EQ(tail, "new!");

  auto headOnly = Client().Head("/v1.2.3/big.assetbundle");
  ASSERT_TRUE(headOnly);
  EXPECT_EQ(headOnly->get_header_value("Content-Length"), std::to_string(kSize));
  EXPECT_TRUE(headOnly->body.empty());
  // Both ends of a byte range are inclusive, so 0-3 is four bytes.
  auto range = Client().Get("/v1.2.3/big.assetbundle", {{"Range", "bytes=0-3"}});
  ASSERT_TRUE(range);
  EXPECT_EQ(range->status, 206);
  EXPECT_EQ(range->body, "HEAD");
}

TEST_F(ContentServerTest, StartsOnlyOnceAndStopsCleanly) {
  ContentServer second(dir_.Path("www"));
  EXPECT_FALSE(second.Start(server_.port()));  // the port is taken
  EXPECT_FALSE(second.error().empty());
  // Starting a server that is already running is refused as well.
  EXPECT_FALSE(server_.Start());
  ContentServer missing(dir_.Path("nope"));
  EXPECT_FALSE(missing.Start());
  EXPECT_NE(missing.error().find("is not a folder"), std::string::npos);

  // Read before Stop so that the last request goes to the port the server had.
  const int port = server_.port();
  server_.Stop();
  server_.Stop();
  EXPECT_FALSE(server_.isRunning());
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(1);
  EXPECT_FALSE(c.Get("/version.txt"));
}

}  // namespace

namespace {

// One GET of `path` on its own client, in a thread; fills `body` and `status`.
std::thread FetchInThread(int port, const std::string& path, std::string& body, int& status) {
  return std::thread([port, path, &body, &status] {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(std::chrono::seconds(30));
    auto res = c.Get(path);
    status = res ? res->status : -1;
    if (res) body = res->body;
  });
}

}  // namespace

// The pace is shared: two downloads of 96 KiB at 128 KiB/s take at least a
// second and a half together, and still arrive whole. (A lower bound only:
// a slow machine can never make a paced answer come early.)
TEST(ContentServerLimitsTest, APacedServerSharesItsRateAndStopsPromptly) {
  TempDir dir("tolva-serve");
  std::string big(96 * 1024, '\0');
  // A repeating alphabet rather than one letter, so most lost or misplaced pieces change the
  // content.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  dir.Write("www/a.bytes", big);
  dir.Write("www/b.bytes", big);
  dir.Write("www/huge.bytes", std::string(8 << 20, 'x'));
  ContentServerLimits limits;
  // Together the two files are 192 KiB, 1.5 seconds at this rate. Paced separately, each would
  // need only 0.75 seconds, so the 1200 ms bound below tells a shared rate from one per
  // connection.
  limits.sendBytesPerSecond = 128 * 1024;
  ContentServer server(dir.Path("www"), limits);
  ASSERT_TRUE(server.Start()) << server.error();

  const auto start = std::chrono::steady_clock::now();
  std::string a, b;
  int statusA = 0, statusB = 0;
  std::thread ta = FetchInThread(server.port(), "/a.bytes", a, statusA);
  std::thread tb = FetchInThread(server.port(), "/b.bytes", b, statusB);
  ta.join();
  tb.join();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(statusA, 200);
  EXPECT_EQ(statusB, 200);
  EXPECT_TRUE(a == big && b == big);
  EXPECT_GE(took, 1200ms);

  // A download that would take a minute does not hold up Stop.
  std::atomic<size_t> received{0};
  std::thread th([&] {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(std::chrono::seconds(30));
    c.Get("/huge.bytes", [&](const char*, size_t n) {
      received += n;
      return true;
    });
  });
  // Waits up to five seconds for the first bytes, so that Stop meets a download under way and not
  // one yet to begin.
  for (int i = 0; i < 500 && received == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GT(received.load(), 0u);
  const auto stopAt = std::chrono::steady_clock::now();
  server.Stop();
  // The clock runs until the client has ended too, so the bound covers both Stop returning and the
  // connection being cut. The whole 8 MiB would take 64 seconds.
  th.join();
  EXPECT_FALSE(server.isRunning());
  EXPECT_LT(received.load(), size_t(8) << 20);
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 20s);
}
