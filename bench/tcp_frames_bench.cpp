// Frames of 64 and of 4,096 payload bytes streamed over loopback by a peer:
// delivered by the network client (receive thread, pooled payloads, the
// main thread's UpdateNetwork, a C++ handler), against a minimal baseline
// that reads the same stream with blocking recv and cuts the same frames in
// one thread. Prints frames per second for both and the client's share of
// the baseline, the median over the repetitions (default 5). Goals: at least
// 0.6 for 64-byte frames, 0.8 for 4,096-byte frames.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/MedianReporter.h"
#include "src/net/QxTcpNetwork.h"

namespace {

constexpr int kReceiveBuffer = 64 * 1024;

// Accepts one connection per run and writes `frames` frames of `payload`
// bytes to it as fast as the socket takes them, then closes it.
class StreamingPeer {
 public:
  StreamingPeer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0)
      throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~StreamingPeer() { ::close(fd_); }
  int port() const { return port_; }

  // Starts serving one connection on a thread of its own.
  std::thread Serve(int payload, long frames) {
    return std::thread([this, payload, frames] {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      // One block of whole frames, written again and again.
      const int frameSize = 6 + payload;
      const long perBlock = std::max<long>(1, (256 * 1024) / frameSize);
      std::vector<uint8_t> block;
      for (long i = 0; i < perBlock; ++i) {
        block.push_back(static_cast<uint8_t>(i >> 8));
        block.push_back(static_cast<uint8_t>(i));
        block.push_back(static_cast<uint8_t>(payload >> 8));
        block.push_back(static_cast<uint8_t>(payload));
        block.push_back(0);
        block.push_back(0);
        block.insert(block.end(), static_cast<size_t>(payload), static_cast<uint8_t>(i));
      }
      long left = frames;
      while (left > 0) {
        const long n = std::min(left, perBlock);
        const uint8_t* p = block.data();
        size_t size = static_cast<size_t>(n * frameSize);
        while (size > 0) {
          const ssize_t w = ::send(client, p, size, MSG_NOSIGNAL);
          if (w <= 0) {
            ::close(client);
            return;
          }
          p += w;
          size -= static_cast<size_t>(w);
        }
        left -= n;
      }
      ::shutdown(client, SHUT_WR);
      // Wait for the reader to finish before closing.
      char c;
      while (::recv(client, &c, 1, 0) > 0) {
      }
      ::close(client);
    });
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

long FramesFor(int payload) { return payload <= 64 ? 400000 : 40000; }

void BM_Client(benchmark::State& state) {
  const int payload = static_cast<int>(state.range(0));
  const long frames = FramesFor(payload);
  StreamingPeer peer;
  for (auto _ : state) {
    Networks::QxTcpNetwork client(1024, kReceiveBuffer);
    long delivered = 0;
    uint64_t checksum = 0;
    client.SetReceivePkgHandle([&](const CustomDataStruct::PacketBytes& bytes, int, int len) {
      ++delivered;
      checksum += static_cast<uint64_t>(len) + bytes[0];
    });
    client.SetHostPort("127.0.0.1", peer.port());
    std::thread server = peer.Serve(payload, frames);
    const auto start = std::chrono::steady_clock::now();
    client.Connect();
    while (delivered < frames) client.UpdateNetwork();
    const auto end = std::chrono::steady_clock::now();
    client.Close();
    server.join();
    benchmark::DoNotOptimize(checksum);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The same stream read in one thread: blocking recv into one buffer, frames cut in place.
void BM_Baseline(benchmark::State& state) {
  const int payload = static_cast<int>(state.range(0));
  const long frames = FramesFor(payload);
  StreamingPeer peer;
  std::vector<uint8_t> buffer(kReceiveBuffer);
  for (auto _ : state) {
    std::thread server = peer.Serve(payload, frames);
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(peer.port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      state.SkipWithError("connect failed");
      server.join();
      break;
    }
    long delivered = 0;
    uint64_t checksum = 0;
    int fill = 0;
    while (delivered < frames) {
      const ssize_t n = ::recv(fd, buffer.data() + fill, buffer.size() - static_cast<size_t>(fill), 0);
      if (n <= 0) break;
      fill += static_cast<int>(n);
      int pos = 0;
      while (fill - pos >= 6) {
        const int len = buffer[pos + 2] << 8 | buffer[pos + 3];
        if (pos + 6 + len > fill) break;
        ++delivered;
        checksum += static_cast<uint64_t>(len) + buffer[pos + 6];
        pos += 6 + len;
      }
      std::memmove(buffer.data(), buffer.data() + pos, static_cast<size_t>(fill - pos));
      fill -= pos;
    }
    const auto end = std::chrono::steady_clock::now();
    ::close(fd);
    server.join();
    benchmark::DoNotOptimize(checksum);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Client)->Arg(64)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Baseline)->Arg(64)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = MedianReporter::WithRepetitions(argc, argv);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* arg : {"64", "4096"}) {
    const double client = reporter.Counter(std::string("BM_Client/") + arg, "frames/s");
    const double base = reporter.Counter(std::string("BM_Baseline/") + arg, "frames/s");
    if (client <= 0 || base <= 0) continue;
    std::printf("payload %5s bytes: client %.0f frames/s, baseline %.0f frames/s, ratio %.2f (goal >= %s; median of %zu runs)\n",
                arg, client, base, client / base, std::string(arg) == "64" ? "0.6" : "0.8",
                reporter.Runs(std::string("BM_Client/") + arg));
  }
  benchmark::Shutdown();
  return 0;
}
