#pragma once
// A game-server stand-in for the network client's tests and benchmark: a TCP
// server on 127.0.0.1 (a free port) that the test scripts byte by byte. It
// accepts any number of connections; Send and CloseConnection act on the
// latest one. In Read mode it collects what the client sends; in NeverRead
// mode it never reads, with small socket buffers, so the client's sends back
// up. Every wait is bounded; the destructor stops the server and closes all
// connections.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tolva::test {

class FramingPeer {
 public:
  enum class Mode { Read, NeverRead };

  explicit FramingPeer(Mode mode = Mode::Read);
  ~FramingPeer();
  FramingPeer(const FramingPeer&) = delete;
  FramingPeer& operator=(const FramingPeer&) = delete;

  // Starts listening; false if no port could be bound.
  bool Start();
  int port() const { return port_; }

  // Connections accepted so far.
  int connections() const;
  bool WaitForConnections(int count, int timeoutMs = 5000) const;

  // One write of all the bytes to the latest connection (blocking; allocates nothing).
  bool Send(const std::vector<uint8_t>& bytes);
  bool Send(const uint8_t* data, size_t size);
  // One write per byte, with a short pause between, so the client sees the
  // frame split at every byte.
  bool SendEachByte(const std::vector<uint8_t>& bytes);
  // Ends the latest connection: the client reads the end of the stream.
  void CloseConnection();

  // Everything read from the client so far (Read mode).
  std::vector<uint8_t> Received() const;
  bool WaitForReceived(size_t count, int timeoutMs = 5000) const;

  // A frame: id and payload length big-endian, two header bytes of 0, the payload.
  static std::vector<uint8_t> Frame(uint16_t id, const std::vector<uint8_t>& payload);
  // A port on loopback with nothing listening.
  static int UnusedPort();

 private:
  void Serve();

  const Mode mode_;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int port_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<int> fds_;         // every accepted connection, closed by the destructor
  std::vector<bool> readable_;   // still worth reading from
  std::vector<uint8_t> received_;
};

}  // namespace tolva::test
