#include "host/tools/ContentServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "src/assets/SafePath.h"
#include "src/core/Logger.h"
#include "src/platform/GameUtility.h"

namespace fs = std::filesystem;

struct ContentServer::Impl {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> finished{false};
  fs::path root;  // canonical
  std::mutex reportMutex;

  void Get(const httplib::Request& req, httplib::Response& res) const;
  void Post(const httplib::Request& req, httplib::Response& res);
};

namespace {

constexpr auto kStartWait = std::chrono::seconds(5);

void Answer(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

bool Within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

// Appends all of `data` with one write where the system allows; O_APPEND keeps
// concurrent writers from overwriting each other, the caller's lock keeps
// partial writes from interleaving.
bool AppendAll(const std::string& path, const std::string& data, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

void ContentServer::Impl::Get(const httplib::Request& req, httplib::Response& res) const {
  std::string rel = req.path;  // already percent-decoded
  if (rel.starts_with("/")) rel.erase(0, 1);
  if (rel.empty()) return Answer(res, 404, "Not Found");
  if (!SafePath::IsSafeRelativePath(rel)) return Answer(res, 403, "Forbidden");
  std::error_code ec;
  const fs::path real = fs::canonical(root / rel, ec);
  if (ec) return Answer(res, 404, "Not Found");
  if (!Within(real, root)) return Answer(res, 403, "Forbidden");
  if (!fs::is_regular_file(real, ec)) return Answer(res, 404, "Not Found");
  auto bytes = GameUtility::SafeReadAllBytes(real.string());
  if (!bytes) return Answer(res, 500, "Internal Server Error");
  res.status = 200;
  res.set_content(std::string(bytes->begin(), bytes->end()), ContentType(rel));
}

void ContentServer::Impl::Post(const httplib::Request& req, httplib::Response& res) {
  const std::string path = (root / ReportLogName).string();
  std::string error;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(reportMutex);
    ok = AppendAll(path, req.body + "\n", error);
  }
  if (!ok) {
    Logger::LogError("ContentServer: cannot append a report to {0}: {1}", path, error);
    return Answer(res, 500, "Internal Server Error");
  }
  Answer(res, 200, "OK");
}

ContentServer::ContentServer(std::string root) : root_(std::move(root)) {}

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
  auto impl = std::make_unique<Impl>();
  impl->root = root;
  Impl* self = impl.get();
  auto& server = impl->server;
  // Short keep-alive so that stopping never waits long for idle connections.
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  server.set_payload_max_length(kMaxPostBytes);
  // The library's default also sets SO_REUSEPORT, which lets a second server
  // bind a busy port and silently share its requests; a busy port must fail.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.Get(".*", [self](const httplib::Request& req, httplib::Response& res) { self->Get(req, res); });
  server.Post(".*", [self](const httplib::Request& req, httplib::Response& res) { self->Post(req, res); });
  // Refusals the library makes itself (a bad request, a body over the limit) get a text too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) Answer(res, res.status, "Error " + std::to_string(res.status));
  });

  const int bound =
      port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    error_ = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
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
  const std::string ext = GameUtility::GetFileExtension(path);
  if (ext == ".txt" || ext == ".log") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".ogg") return "audio/ogg";
  return "application/octet-stream";
}
