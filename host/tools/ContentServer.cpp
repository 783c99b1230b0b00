#include "host/tools/ContentServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/FileIo.h"
#include "engine/core/StringUtil.h"
#include "src/assets/SafePath.h"
#include "src/core/Logger.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartWait = std::chrono::seconds(5);
// Stop is noticed within this while a connection waits on its client.
constexpr auto kStopCheck = std::chrono::milliseconds(100);
// After a refused body, how long the unread rest is drained so the client
// sees the answer instead of a reset.
constexpr auto kLinger = std::chrono::seconds(1);
// Bytes of a request head (request line and headers); the library keeps a
// whole line in memory, so a line without end must not grow without bound.
constexpr size_t kMaxHeadBytes = 256 * 1024;
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kKeepAliveMaxRequests = 1000;

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int fd() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and tells whether the close succeeded (it reports late write errors).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

ssize_t ReadAt(int fd, char* buf, size_t size, off_t offset) {
  for (;;) {
    ssize_t n = ::pread(fd, buf, size, offset);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

std::string PeerText(int sock, bool local, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  auto* sa = reinterpret_cast<sockaddr*>(&addr);
  port = 0;
  if ((local ? ::getsockname(sock, sa, &len) : ::getpeername(sock, sa, &len)) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    port = ntohs(in->sin_port);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  } else if (addr.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
    port = ntohs(in6->sin6_port);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
  }
  return text;
}

class ServerCore;

// One accepted connection as the library's stream. Reads are buffered and end
// at the deadline of the current phase (the head, then the body) and after a
// byte budget, so a client that trickles or never ends a line holds a worker
// and memory only so long; every wait also ends when the server stops.
class Connection final : public httplib::Stream {
 public:
  Connection(socket_t sock, const ServerCore& server, const ContentServerLimits& limits)
      : sock_(sock), server_(server), limits_(limits) {}

  bool is_readable() const override { return pos_ < end_ || Wait(POLLIN, ReadDeadline()) == Ready; }
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + limits_.ioTimeout) == Ready; }
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = PeerText(sock_, false, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { ip = PeerText(sock_, true, port); }
  socket_t socket() const override { return sock_; }

  // Waits for the first byte of the next request on an idle connection.
  bool AwaitRequest() const { return pos_ < end_ || Wait(POLLIN, Clock::now() + limits_.keepAliveTimeout) == Ready; }
  void StartHead() { StartPhase(limits_.headerTimeout, kMaxHeadBytes); }
  // Chunk lines and framing count too, hence room beyond the body cap; the
  // exact cap is the body handler's.
  void StartBody() { StartPhase(limits_.bodyTimeout, 2 * limits_.maxPostBytes + kChunk); }

  // Sends `length` bytes of `fd` from `offset` straight from the file to the
  // socket (no copy through the process); the bytes sent, or -1.
  ssize_t SendFile(int fd, off_t offset, size_t length);

  bool timedOut() const { return timedOut_; }
  bool overBudget() const { return overBudget_; }
  // The request's body was not read to its end: the connection can't carry another request.
  void MustClose() { mustClose_ = true; }
  bool mustClose() const { return mustClose_ || timedOut_ || overBudget_; }
  // Closes; after an unread body, drains it for a moment first.
  void Close();

 private:
  enum WaitResult { Ready, TimedOut, Stopped, Failed };

  void StartPhase(std::chrono::milliseconds limit, size_t budget) {
    deadline_ = Clock::now() + limit;
    budget_ = budget;
  }
  Clock::time_point ReadDeadline() const { return std::min(deadline_, Clock::now() + limits_.ioTimeout); }
  WaitResult Wait(short events, Clock::time_point deadline) const;
  bool Fill();

  socket_t sock_;
  const ServerCore& server_;
  const ContentServerLimits& limits_;
  std::array<char, 16 * 1024> buf_{};
  size_t pos_ = 0, end_ = 0;
  Clock::time_point deadline_ = Clock::time_point::max();
  size_t budget_ = kMaxHeadBytes;
  bool timedOut_ = false, overBudget_ = false, mustClose_ = false;
};

// The shared send rate of a paced server: each connection books the time its
// bytes take at the rate, after whatever the others booked, and waits for it.
class SendPace {
 public:
  explicit SendPace(uint64_t bytesPerSecond) : rate_(bytesPerSecond) {}
  // The most one write sends, so a paced answer moves in small steps.
  size_t Slice(size_t size) const {
    return std::min<size_t>(size, static_cast<size_t>(std::max<uint64_t>(rate_ / 20, 512)));
  }
  // Books `bytes` and sleeps until their time is over, or until `stop()`.
  template <typename Stop>
  void WaitTurn(size_t bytes, Stop stop) {
    Clock::time_point until;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Idle time builds no credit: a burst after a pause is paced too.
      next_ = std::max(next_, Clock::now()) +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(bytes) / double(rate_)));
      until = next_;
    }
    while (!stop()) {
      const auto now = Clock::now();
      if (now >= until) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kStopCheck));
    }
  }

 private:
  const uint64_t rate_;
  std::mutex mutex_;
  Clock::time_point next_{};
};

// The connection the calling worker is serving; handlers run on that worker,
// inside the connection's loop.
thread_local Connection* tConnection = nullptr;

// The library's server with its connection loop replaced by one on Connection:
// the library still parses requests, routes them and writes the answers.
class ServerCore final : public httplib::Server {
 public:
  explicit ServerCore(const ContentServerLimits& limits)
      : limits_(limits), pace_(limits.sendBytesPerSecond > 0 ? new SendPace(limits.sendBytesPerSecond) : nullptr) {}
  bool stopping() const { return svr_sock_ == INVALID_SOCKET; }
  // Null when the server sends at full speed.
  SendPace* pace() const { return pace_.get(); }
  // The library listens with a backlog of a handful; clients connecting in a
  // burst past it wait for a SYN retry (a second or more). Called after binding.
  void WidenBacklog() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    Connection conn(sock, *this, limits_);
    tConnection = &conn;
    for (size_t served = 0; served < keep_alive_max_count_ && !stopping(); ++served) {
      if (!conn.AwaitRequest()) break;
      conn.StartHead();
      bool closed = false;
      const bool last = served + 1 == keep_alive_max_count_;
      const bool ok = process_request(conn, last, closed, [&conn](httplib::Request& req) {
        conn.StartBody();
        // A request with neither a length nor chunks has no body; the library
        // would otherwise wait for the client to close.
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
          req.set_header("Content-Length", "0");
        // A form body is appended as it came, so the library must not parse it.
        if (req.is_multipart_form_data()) {
          req.headers.erase("Content-Type");
          req.set_header("Content-Type", "application/octet-stream");
        }
      });
      if (!ok || closed || conn.mustClose()) break;
    }
    tConnection = nullptr;
    conn.Close();
    return true;
  }

  const ContentServerLimits& limits_;
  std::unique_ptr<SendPace> pace_;
};

Connection::WaitResult Connection::Wait(short events, Clock::time_point deadline) const {
  for (;;) {
    if (server_.stopping()) return Stopped;
    const auto now = Clock::now();
    if (now >= deadline) return TimedOut;
    const auto slice = std::min<Clock::duration>(deadline - now, kStopCheck);
    pollfd p{sock_, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    if (n < 0 && errno != EINTR) return Failed;
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) ? Ready : Failed;
  }
}

bool Connection::Fill() {
  const auto deadline = ReadDeadline();
  for (;;) {
    ssize_t n = ::recv(sock_, buf_.data(), buf_.size(), MSG_DONTWAIT);
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const WaitResult w = Wait(POLLIN, deadline);
    if (w == Ready) continue;
    if (w == TimedOut) timedOut_ = true;
    return false;
  }
}

ssize_t Connection::read(char* ptr, size_t size) {
  if (budget_ == 0) {
    overBudget_ = true;
    return -1;
  }
  if (pos_ == end_ && !Fill()) return -1;
  const size_t n = std::min({size, end_ - pos_, budget_});
  std::memcpy(ptr, buf_.data() + pos_, n);
  pos_ += n;
  budget_ -= n;
  return static_cast<ssize_t>(n);
}

ssize_t Connection::write(const char* ptr, size_t size) {
  // No bytes: they went out through SendFile; the library only counts them.
  if (ptr == nullptr) return static_cast<ssize_t>(size);
  const auto deadline = Clock::now() + limits_.ioTimeout;
  SendPace* pace = server_.pace();
  if (pace) size = pace->Slice(size);
  for (;;) {
    ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      if (pace && n > 0) pace->WaitTurn(static_cast<size_t>(n), [this] { return server_.stopping(); });
      return n;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (Wait(POLLOUT, deadline) != Ready) return -1;
  }
}

ssize_t Connection::SendFile(int fd, off_t offset, size_t length) {
  const auto deadline = Clock::now() + limits_.ioTimeout;
  for (;;) {
    off_t at = offset;
    const ssize_t n = ::sendfile(sock_, fd, &at, length);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (Wait(POLLOUT, deadline) != Ready) return -1;
  }
}

void Connection::Close() {
  if (mustClose() && !server_.stopping()) {
    ::shutdown(sock_, SHUT_WR);
    const auto deadline = Clock::now() + kLinger;
    size_t drained = 0;
    while (drained < limits_.maxPostBytes + kChunk && Wait(POLLIN, deadline) == Ready) {
      ssize_t n = ::recv(sock_, buf_.data(), buf_.size(), MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) break;
      drained += static_cast<size_t>(n);
    }
  }
  ::shutdown(sock_, SHUT_RDWR);
  ::close(sock_);
}

void Answer(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

// A client's Range header as a log line shows it: printable and short.
std::string ServerRangeText(const std::string& value) {
  std::string shown;
  for (char c : value.substr(0, 64)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  return shown;
}

bool HasDotSegment(const fs::path& rel) {
  return std::any_of(rel.begin(), rel.end(), [](const fs::path& p) { return p.native().starts_with('.'); });
}

}  // namespace

struct ContentServer::Impl {
  explicit Impl(const ContentServerLimits& limits) : limits(limits), server(limits) {}

  const ContentServerLimits& limits;
  ServerCore server;
  std::thread thread;
  std::atomic<bool> finished{false};
  fs::path root;  // canonical
  std::mutex reportMutex;

  void Get(const httplib::Request& req, httplib::Response& res) const;
  void Post(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read);
  bool AppendReport(int scratch, uint64_t size, std::string& error);
};

void ContentServer::Impl::Get(const httplib::Request& req, httplib::Response& res) const {
  std::string rel = req.path;  // already percent-decoded
  if (rel.starts_with("/")) rel.erase(0, 1);
  if (rel.empty()) return Answer(res, 404, "Not Found");
  if (!SafePath::IsSafeRelativePath(rel)) return Answer(res, 403, "Forbidden");
  if (HasDotSegment(rel)) return Answer(res, 404, "Not Found");
  std::error_code ec;
  const fs::path real = fs::canonical(root / rel, ec);
  if (ec) return Answer(res, 404, "Not Found");
  if (!engine::PathIsWithin(real, root)) return Answer(res, 403, "Forbidden");
  // Checked where the path leads too, so a link can't expose what its name hides.
  const fs::path realRel = real.lexically_relative(root);
  if (HasDotSegment(realRel) || realRel == ReportLogName || realRel == OldReportLogName)
    return Answer(res, 404, "Not Found");
  if (!fs::is_regular_file(real, ec)) return Answer(res, 404, "Not Found");

  auto file = std::make_shared<UniqueFd>(::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  if (file->fd() < 0 || ::fstat(file->fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Logger::LogError("ContentServer: cannot read {0}: {1}", real.string(), std::strerror(errno));
    return Answer(res, 500, "Internal Server Error");
  }
  // The status is left to the library: 200, or 206 for a Range. A resumed
  // transfer is worth a line in the server's log.
  const size_t size = static_cast<size_t>(st.st_size);
  if (req.has_header("Range"))
    Logger::Log("ContentServer: GET /{0} Range: {1}", rel, ServerRangeText(req.get_header_value("Range")));
  if (size == 0) {
    res.set_content("", ContentType(rel));
    return;
  }
  // Sent straight from the file by the kernel when the server isn't paced
  // (the head has gone out before the provider runs); else read in chunks as
  // the client takes them. Either way a large file never sits in memory.
  if (!server.pace()) {
    res.set_content_provider(size, ContentType(rel),
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                               Connection* conn = tConnection;
                               if (!conn) return false;
                               const ssize_t n = conn->SendFile(file->fd(), static_cast<off_t>(offset),
                                                                std::min<size_t>(length, 1 << 20));
                               // A file cut shorter while it is sent ends the answer early.
                               if (n <= 0) return false;
                               // Tells the library how far the answer has got, without bytes.
                               return sink.write(nullptr, static_cast<size_t>(n));
                             });
    return;
  }
  auto buffer = std::make_shared<std::vector<char>>();
  res.set_content_provider(size, ContentType(rel),
                           [file, buffer](size_t offset, size_t length, httplib::DataSink& sink) {
                             buffer->resize(kChunk);
                             const ssize_t n = ReadAt(file->fd(), buffer->data(), std::min(length, kChunk),
                                                      static_cast<off_t>(offset));
                             // A file cut shorter while it is sent ends the answer early.
                             if (n <= 0) return false;
                             return sink.write(buffer->data(), static_cast<size_t>(n));
                           });
}

void ContentServer::Impl::Post(const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
  Connection* conn = tConnection;
  // The body arrives into an unnamed scratch file beside the log (same disk,
  // nothing left behind), and joins the log only once it is whole and within the cap.
  std::string scratchName = (root / ".report-XXXXXX").string();
  UniqueFd scratch(::mkostemp(scratchName.data(), O_CLOEXEC));
  if (scratch.fd() < 0) {
    Logger::LogError("ContentServer: cannot take a report in {0}: {1}", root.string(), std::strerror(errno));
    if (conn) conn->MustClose();
    return Answer(res, 500, "Internal Server Error");
  }
  ::unlink(scratchName.c_str());

  uint64_t size = 0;
  bool tooLarge = false, writeFailed = false;
  const bool whole = read([&](const char* data, size_t n) {
    if (size + n > limits.maxPostBytes) {
      tooLarge = true;
      return false;
    }
    if (engine::WriteFully(scratch.fd(), data, n)) {
      writeFailed = true;
      return false;
    }
    size += n;
    return true;
  });
  if (!whole) {
    if (conn) conn->MustClose();
    res.set_header("Connection", "close");
    if (tooLarge || res.status == 413) {
      Logger::Log("ContentServer: refused a report over {0} bytes", limits.maxPostBytes);
      return Answer(res, 413, "Payload Too Large");
    }
    if (conn && conn->timedOut()) return Answer(res, 408, "Request Timeout");
    if (writeFailed) {
      Logger::LogError("ContentServer: cannot take a report in {0}: {1}", root.string(), std::strerror(errno));
      return Answer(res, 500, "Internal Server Error");
    }
    return Answer(res, 400, "Bad Request");
  }

  std::string error;
  if (!AppendReport(scratch.fd(), size, error)) {
    Logger::LogError("ContentServer: cannot append a report to {0}: {1}", (root / ReportLogName).string(), error);
    return Answer(res, 500, "Internal Server Error");
  }
  Answer(res, 200, "OK");
}

// Copies the scratch file and a "\n" to the end of the log under the lock, so
// concurrent reports never interleave; a failed copy is cut off again, so the
// log never ends in half a report. A report that would take the log past its
// bound first moves the log to its older copy.
bool ContentServer::Impl::AppendReport(int scratch, uint64_t size, std::string& error) {
  const std::string path = (root / ReportLogName).string();
  std::lock_guard<std::mutex> lock(reportMutex);
  auto openLog = [&] { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644); };
  UniqueFd log(openLog());
  struct stat st {};
  if (log.fd() < 0 || ::fstat(log.fd(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  uint64_t before = static_cast<uint64_t>(st.st_size);
  if (before > 0 && before + size + 1 > limits.maxLogBytes) {
    const std::string old = (root / OldReportLogName).string();
    log.Close();
    if (::rename(path.c_str(), old.c_str()) != 0) {
      error = std::string("cannot move it to ") + std::string(OldReportLogName) + ": " + std::strerror(errno);
      return false;
    }
    Logger::Log("ContentServer: {0} reached its bound of {1} bytes and is now {2}", ReportLogName, limits.maxLogBytes,
                OldReportLogName);
    log.Reset(openLog());
    before = 0;
    if (log.fd() < 0) {
      error = std::strerror(errno);
      return false;
    }
  }
  std::vector<char> buf(kChunk);
  bool ok = true;
  for (uint64_t at = 0; ok && at < size;) {
    const ssize_t n = ReadAt(scratch, buf.data(), static_cast<size_t>(std::min<uint64_t>(kChunk, size - at)),
                             static_cast<off_t>(at));
    ok = n > 0 && !engine::WriteFully(log.fd(), buf.data(), static_cast<size_t>(n));
    at += n > 0 ? static_cast<uint64_t>(n) : 0;
  }
  ok = ok && !engine::WriteFully(log.fd(), "\n", 1);
  if (!ok) {
    error = std::strerror(errno);
    if (::ftruncate(log.fd(), static_cast<off_t>(before)) != 0) {
      // Nothing more can be done; the error above is what gets reported.
    }
    return false;
  }
  if (!log.Close()) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

namespace {

ContentServerLimits Sane(ContentServerLimits limits) {
  limits.maxLogBytes = std::max<uint64_t>(limits.maxLogBytes, uint64_t(limits.maxPostBytes) + 1);
  limits.threads = std::max(limits.threads, 1);
  return limits;
}

}  // namespace

ContentServer::ContentServer(std::string root, ContentServerLimits limits)
    : root_(std::move(root)), limits_(Sane(limits)) {}

ContentServer::~ContentServer() { Stop(); }

bool ContentServer::Start(int port) {
  if (impl_) {
    error_ = "the server is running already";
    return false;
  }
  std::error_code ec;
  fs::path root = fs::canonical(root_, ec);
  if (ec || !fs::is_directory(root, ec)) {
    error_ = root_ + " is not a folder";
    return false;
  }
  if (port < 0 || port > 65535) {
    error_ = "the port " + std::to_string(port) + " is not a port number";
    return false;
  }
  auto impl = std::make_unique<Impl>(limits_);
  impl->root = root;
  Impl* self = impl.get();
  auto& server = impl->server;
  // Workers enough for many parallel clients, each kept alive for many
  // requests; idle ones cost a sleeping thread.
  const size_t threads = static_cast<size_t>(limits_.threads);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_keep_alive_max_count(kKeepAliveMaxRequests);
  server.set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits_.keepAliveTimeout).count());
  server.set_read_timeout(limits_.ioTimeout);
  server.set_write_timeout(limits_.ioTimeout);
  server.set_payload_max_length(limits_.maxPostBytes);
  // The library's default also sets SO_REUSEPORT, which lets a second server
  // bind a busy port and silently share its requests; a busy port must fail.
  // TCP_NODELAY is inherited by the accepted sockets: an answer's head and
  // body go out as separate writes, and Nagle's rule would hold the body
  // back for the client's delayed acknowledgement, some 40 ms per request.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  server.Get(".*", [self](const httplib::Request& req, httplib::Response& res) { self->Get(req, res); });
  server.Post(".*", [self](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    self->Post(req, res, read);
  });
  // Refusals the library makes itself (a bad request, a body over the limit)
  // get a text too; a head cut off at its deadline or size says so.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (Connection* conn = tConnection; conn && conn->mustClose()) {
      res.set_header("Connection", "close");
      if (res.status == 400 && conn->timedOut()) res.status = 408;
      if (res.status == 400 && conn->overBudget()) res.status = 431;
    }
    if (res.body.empty()) Answer(res, res.status, "Error " + std::to_string(res.status));
  });

  const int bound =
      port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    error_ = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  server.WidenBacklog();
  impl->thread = std::thread([self] {
    self->server.listen_after_bind();
    self->finished = true;
  });
  // Bounded wait until the accept loop runs, so Stop can always end it.
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!server.is_running() && !impl->finished && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_ = std::move(impl);
  if (!impl_->server.is_running()) {
    Stop();
    error_ = "the server on 127.0.0.1:" + std::to_string(bound) + " did not start";
    return false;
  }
  port_ = bound;
  error_.clear();
  return true;
}

void ContentServer::Stop() {
  if (!impl_) return;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_.reset();
  port_ = -1;
}

bool ContentServer::isRunning() const { return impl_ && impl_->server.is_running(); }

std::string ContentServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string ContentServer::ContentType(std::string_view path) {
  const std::string ext = engine::ToLowerAscii(fs::path(path).extension().string());
  if (ext == ".txt" || ext == ".log") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".ogg") return "audio/ogg";
  return "application/octet-stream";
}
