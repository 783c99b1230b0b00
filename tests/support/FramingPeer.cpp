/*
 * Runs a small TCP server on loopback whose replies the test sends itself. Start binds the port
 * and launches one thread in Serve, which polls for the stop signal, new connections and, in Read
 * mode, incoming bytes. Serve appends to fds_, readable_ and received_ under mutex_ and signals
 * changed_, on which the WaitFor methods sleep. Sending happens on the caller's thread. Accepted
 * descriptors stay open until the destructor has joined the thread, so a number taken under the
 * lock remains valid after it is released.
 */
#include "tests/support/FramingPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tolva::test {

FramingPeer::FramingPeer(Mode mode) : mode_(mode) {}

FramingPeer::~FramingPeer() {
  if (thread_.joinable()) {
    // Writing to the eventfd makes it readable, which wakes poll in Serve at once and ends its
    // loop.
    const uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  // Closed only after the join: Serve would otherwise poll descriptors whose numbers may already
  // belong to something else.
  for (int fd : fds_) ::close(fd);
  if (listenFd_ >= 0) ::close(listenFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

bool FramingPeer::Start() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  // Early returns leave the descriptors to the destructor, which closes those that were opened.
  if (listenFd_ < 0 || stopFd_ < 0) return false;
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (mode_ == Mode::NeverRead) {
    // Inherited by accepted sockets: the client's sends fill these quickly.
    const int small = 4096;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  // The zeroed address has port 0, so the kernel picks a free port; getsockname below reads back
  // which one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  if (::listen(listenFd_, 16) != 0) return false;
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because Serve reads the listening and stop descriptors without a lock.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void FramingPeer::Serve() {
  std::vector<pollfd> fds;
  std::vector<size_t> index;  // fds[i + 2] is connection index[i]
  uint8_t chunk[16384];
  while (true) {
    fds.clear();
    index.clear();
    fds.push_back({stopFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    // In NeverRead mode index stays empty, so the reading loop below has nothing to do.
    if (mode_ == Mode::Read) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < fds_.size(); ++i) {
        // A connection that has ended would be reported by poll on every turn and make this loop
        // spin.
        if (!readable_[i]) continue;
        fds.push_back({fds_[i], POLLIN, 0});
        index.push_back(i);
      }
    }
    // An interrupted poll goes on harmlessly: the revents fields were set to 0 above, so nothing
    // below acts on them.
    if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Both vectors grow under the same lock, so they keep equal lengths and one index serves
        // both. The new connection is polled from the next turn on.
        std::lock_guard<std::mutex> lock(mutex_);
        fds_.push_back(fd);
        readable_.push_back(true);
        changed_.notify_all();
      }
    }
    // If connections 0 and 2 are still readable, index is {0, 2} and connection 2 is polled as
    // fds[3].
    for (size_t i = 0; i < index.size(); ++i) {
      if (!fds[i + 2].revents) continue;
      // Accepted sockets are blocking, and a recv that blocked here would keep the thread from
      // seeing the stop signal.
      const ssize_t n = ::recv(fds[i + 2].fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      // 0 is the end of the stream and a negative count a real error here; both only stop the
      // reading.
      if (n <= 0) {
        readable_[index[i]] = false;
      } else {
        // Bytes of all connections go into one buffer in the order they were read.
        received_.insert(received_.end(), chunk, chunk + n);
      }
      changed_.notify_all();
    }
  }
}

int FramingPeer::connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(fds_.size());
}

bool FramingPeer::WaitForConnections(int count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return static_cast<int>(fds_.size()) >= count; });
}

bool FramingPeer::Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }

bool FramingPeer::Send(const uint8_t* data, size_t size) {
  int fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fds_.empty()) return false;
    fd = fds_.back();  // stays open until the destructor
  }
  // Sends without the lock, since a send that blocks would otherwise stop Serve from taking in the
  // client's data. The loop continues after partial writes.
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would
    // end the test process.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool FramingPeer::SendEachByte(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (!Send(&b, 1)) return false;
    // Together with TCP_NODELAY, set on accept, the pause keeps the bytes from being merged into
    // one segment.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void FramingPeer::CloseConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Shuts down without closing, so the descriptor stays valid for Serve and the destructor closes
  // it once.
  if (!fds_.empty()) ::shutdown(fds_.back(), SHUT_RDWR);
}

std::vector<uint8_t> FramingPeer::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool FramingPeer::WaitForReceived(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

std::vector<uint8_t> FramingPeer::Frame(uint16_t id, const std::vector<uint8_t>& payload) {
  // The length field has 16 bits, so a payload may have at most 65,535 bytes. Id 0x0102 with 3
  // payload bytes starts 01 02 00 03 00 00.
  const auto n = static_cast<uint16_t>(payload.size());
  std::vector<uint8_t> frame(6 + payload.size());
  frame[0] = static_cast<uint8_t>(id >> 8);
  frame[1] = static_cast<uint8_t>(id & 0xff);
  frame[2] = static_cast<uint8_t>(n >> 8);
  frame[3] = static_cast<uint8_t>(n & 0xff);
  std::copy(payload.begin(), payload.end(), frame.begin() + 6);
  return frame;
}

int FramingPeer::UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The socket is already closed here, so connecting is refused as long as nobody else takes the
  // port.
  return ntohs(addr.sin_port);
}

}  // namespace tolva::test
