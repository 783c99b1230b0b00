// tolva-test: threads
// tolva-test: alone (it replaces the allocation functions of the process)
#include "src/net/QxTcpNetwork.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "src/net/StreamBufferPool.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FramingPeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorkerSteps.h"

// ---- allocation counting -------------------------------------------------------
// Every allocation of the process while the flag is on, from any thread.
namespace {
// Atomic because the network threads and the peer allocate while the test thread switches the
// counting on and off.
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};

// `malloc(0)` may return null, which would look like a failure here, so a request for 0 bytes asks
// for 1. Relaxed order is enough, as the counter guards no other data.
void* CountedAlloc(std::size_t size) {
  if (g_countAllocations.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Both forms of `new` take their memory from `malloc`, so the `delete` forms below must hand it to
// `free`. Replacing only some of them would mix two allocators.
void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using CustomDataStruct::ByteArray;
using CustomDataStruct::PacketBytes;
using CustomDataStruct::StreamBufferPool;
using Networks::QxNetworkBase;
using Networks::SOCKSTAT;
using tolva::test::FramingPeer;
using tolva::test::LogCapture;
using namespace std::chrono_literals;

using tolva::test::Bytes;

// Joins frames into one buffer, so that a single `Send` can carry several of them or a frame and a
// half.
std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  return tolva::test::WaitFor(condition, limit);
}

// Skips `.` and `..` by their leading dot. For `/proc/self/fd` the result includes the descriptor
// that `opendir` itself holds; this happens on each call, so differences between two counts stay
// right. A directory that can't be opened gives 0.
size_t CountEntries(const char* dir) {
  size_t n = 0;
  if (DIR* d = ::opendir(dir)) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// The client with its state and queues visible to the tests, and counters
// of the worker threads' progress for the tests to wait on.
class TestClient : public Networks::QxTcpNetwork {
 public:
  using QxTcpNetwork::QxTcpNetwork;
  // A subclass ends the worker threads before its own part goes (see QxTcpNetwork.h).
  ~TestClient() override { Dispose(); }
  SOCKSTAT status() const { return mStatus.load(); }
  bool ReceiveQueueEmpty() { return mReceiveMsgQueue->Empty(); }
  // Connect completions that have queued their OnConnect event.
  int connectsQueued() const { return connectsQueued_.load(); }
  // Frames cut and bytes read by the receive thread; each count is raised
  // once the read's packets are in the receive queue.
  int framesCut() const { return framesCut_.load(); }
  long bytesRead() const { return bytesRead_.load(); }

 protected:
  // The base runs first: once the counter rises, the event is already queued, and a test that
  // waited for it can rely on the next `UpdateNetwork`.
  void OnConnected() override {
    QxTcpNetwork::OnConnected();
    ++connectsQueued_;
  }
  // The base call has to come first here too. It cuts the frames, queues their packets and sets
  // `mFramesCut` for this read; raising the totals earlier would let a waiting test deliver before
  // the packets are there.
  void DoReceive(Networks::ReceiveRing& ring, int bytesRead) override {
    QxTcpNetwork::DoReceive(ring, bytesRead);
    framesCut_ += mFramesCut;
    bytesRead_ += bytesRead;  // what is consumed plus what stays buffered
  }

 private:
  std::atomic<int> connectsQueued_{0};
  std::atomic<int> framesCut_{0};
  std::atomic<long> bytesRead_{0};
};

// `nullBytes` is kept apart from `bytes` because a null payload and an empty one both turn into an
// empty vector.
struct Packet {
  int id;
  int len;
  bool nullBytes;
  std::vector<uint8_t> bytes;
  bool operator==(const Packet&) const = default;
};

Packet P(int id, const std::string& payload) { return {id, static_cast<int>(payload.size()), false, Bytes(payload)}; }
// What the handler gets for a zero-length frame with id 20001: a length of 0 and null bytes.
Packet Empty20001() { return {20001, 0, true, {}}; }

class QxTcpNetworkTest : public ::testing::Test {
 protected:
  // `Note` only records that a handler ran on another thread; the check waits until here, when the
  // test body and its clients are done.
  void TearDown() override { EXPECT_FALSE(offMainThread_) << "a handler ran off the UpdateNetwork thread"; }

  bool StartPeer(FramingPeer& peer) { return peer.Start(); }

  // Records every handler call in `calls_` ("OnConnect 0 Connect successfully",
  // "packet 1001 3") and every packet in `packets_`.
  void Attach(TestClient& client) {
    // The handlers hold `this`. That works because the clients are locals of the test bodies and
    // are gone before the fixture is.
    client.SetOnConnect([this](QxNetworkBase*, int result, const std::string& msg) {
      Note("OnConnect " + std::to_string(result) + " " + msg);
    });
    client.SetOnClosed([this](QxNetworkBase*, int result, const std::string& msg) {
      Note("OnClosed " + std::to_string(result) + " " + msg);
    });
    client.SetReceivePkgHandle([this](const PacketBytes& bytes, int id, int len) {
      Note("packet " + std::to_string(id) + " " + std::to_string(len));
      packets_.push_back({id, len, bytes == nullptr, bytes.ToVector()});
    });
  }
  // `main_` is set when the fixture is built, so it is the thread that runs the test and calls
  // `UpdateNetwork`.
  void Note(const std::string& call) {
    if (std::this_thread::get_id() != main_) offMainThread_ = true;
    calls_.push_back(call);
  }

  // Calls UpdateNetwork until `done` holds (bounded).
  bool Pump(TestClient& client, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The update comes before the check, so at least one pass runs even if `done` already holds.
    return WaitFor(
        [&] {
          client.UpdateNetwork();
          return done();
        },
        limit);
  }
  bool PumpCalls(TestClient& client, size_t count) {
    return Pump(client, [&] { return calls_.size() >= count; });
  }
  // Waits until the receive thread has cut everything of the first `sent`
  // bytes, then delivers once: every packet those bytes make has arrived.
  bool DeliverRead(TestClient& client, long sent) {
    // `bytesRead` counts over the client's whole life, so `sent` has to be the running total as
    // well, not the size of the last write.
    if (!WaitFor([&] { return client.bytesRead() >= sent; })) return false;
    client.UpdateNetwork();
    return true;
  }

  // Installs the recording handlers, replacing earlier ones. A test that wants its own has to set
  // them after this call.
  void Connect(TestClient& client, FramingPeer& peer) {
    Attach(client);
    client.SetHostPort("127.0.0.1", peer.port());
    client.Connect();
    // The target is worked out before pumping starts, so it means one call more than are recorded
    // now; calls left over from earlier steps do no harm.
    ASSERT_TRUE(PumpCalls(client, calls_.size() + 1));
    ASSERT_EQ(calls_.back(), "OnConnect 0 Connect successfully");
    // Waits for the peer's side as well: the client can be connected before the peer has accepted,
    // and the tests send from the peer straight afterwards.
    ASSERT_TRUE(peer.WaitForConnections(1));
  }

  std::vector<std::string> calls_;
  std::vector<Packet> packets_;
  const std::thread::id main_ = std::this_thread::get_id();
  bool offMainThread_ = false;
};

TEST_F(QxTcpNetworkTest, ConnectResultArrivesOnlyThroughUpdateNetwork) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Attach(client);
  EXPECT_EQ(client.status(), SOCKSTAT::CLOSED);
  EXPECT_EQ(client.ClientSocket(), -1);

  client.SetHostPort("127.0.0.1", peer.port());
  client.Connect();
  // The connect thread may already have finished by this point, so the state can be either
  // connecting or connected; only `CLOSED` is ruled out.
  EXPECT_NE(client.status(), SOCKSTAT::CLOSED);
  EXPECT_GE(client.ClientSocket(), 0);
  ASSERT_TRUE(WaitFor([&] { return client.IsConnect(); }));
  EXPECT_EQ(client.status(), SOCKSTAT::CONNECTED);
  // The state changes and the event is queued in two steps, so seeing `IsConnect` doesn't prove
  // that the event is there yet. Without this wait the check for empty calls could pass just by
  // being early.
  ASSERT_TRUE(WaitFor([&] { return client.connectsQueued() == 1; }));
  EXPECT_TRUE(calls_.empty()) << "handlers run only inside UpdateNetwork";

  // The event was queued before this pass, so the pass delivers it.
  ASSERT_TRUE(PumpCalls(client, 1));
  EXPECT_EQ(calls_, (std::vector<std::string>{"OnConnect 0 Connect successfully"}));
}

TEST_F(QxTcpNetworkTest, CutsFramesHoweverTheyArrive) {
  constexpr int kBuffer = 64;
  // Ten bytes: a 6-byte header and 4 of payload. Cutting it at 7 leaves the header and one payload
  // byte behind; cutting it at 4 splits the header itself.
  const std::vector<uint8_t> split = FramingPeer::Frame(12, Bytes("efgh"));
  // 58 bytes of payload and the 6-byte header make 64, the largest frame that this buffer can
  // take.
  const std::string fits(kBuffer - 6, 'z');  // a frame exactly as long as the receive buffer
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> writes;  // separate writes, in order
    bool eachByte;
    std::vector<Packet> expected;
  };
  // Id 0xFFFF shows that ids are read as unsigned 16-bit values. Of the zero-length frames only
  // 20001 reaches the handler; 7 and 20002 are dropped without a call.
  const std::vector<Case> cases = {
      {"whole", {FramingPeer::Frame(1001, Bytes("abc"))}, false, {P(1001, "abc")}},
      {"split at every byte", {FramingPeer::Frame(1002, Bytes("split"))}, true, {P(1002, "split")}},
      {"several in one write",
       {Concat({FramingPeer::Frame(1, Bytes("a")), FramingPeer::Frame(2, Bytes("bb")),
                FramingPeer::Frame(0xFFFF, Bytes("ccc"))})},
       false,
       {P(1, "a"), P(2, "bb"), P(0xFFFF, "ccc")}},
      {"zero-length frames",
       {Concat({FramingPeer::Frame(7, {}), FramingPeer::Frame(20001, {}), FramingPeer::Frame(8, Bytes("x")),
                FramingPeer::Frame(20002, {})})},
       false,
       {Empty20001(), P(8, "x")}},
      {"two and a half, then the rest",
       {Concat({FramingPeer::Frame(10, Bytes("ab")), FramingPeer::Frame(11, Bytes("cd")),
                std::vector<uint8_t>(split.begin(), split.begin() + 7)}),
        std::vector<uint8_t>(split.begin() + 7, split.end())},
       false,
       {P(10, "ab"), P(11, "cd"), P(12, "efgh")}},
      {"header in two pieces",
       {std::vector<uint8_t>(split.begin(), split.begin() + 4), std::vector<uint8_t>(split.begin() + 4, split.end())},
       false,
       {P(12, "efgh")}},
      {"as long as the buffer", {FramingPeer::Frame(300, Bytes(fits))}, false, {P(300, fits)}},
  };

  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  // One connection serves all the cases, so bytes left over from one case would spoil the next,
  // and `sent` keeps growing across them.
  TestClient client(1024, kBuffer);
  Connect(client, peer);
  long sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    packets_.clear();
    for (size_t i = 0; i < c.writes.size(); ++i) {
      if (i > 0) {
        // An incomplete frame (or header) stays buffered and yields nothing yet.
        ASSERT_TRUE(DeliverRead(client, sent));
        // For "two and a half" at most 2 of the 3 packets may be here, and for the split header
        // none of the 1.
        EXPECT_LT(packets_.size(), c.expected.size());
      }
      ASSERT_TRUE(c.eachByte ? peer.SendEachByte(c.writes[i]) : peer.Send(c.writes[i]));
      sent += static_cast<long>(c.writes[i].size());
    }
    // First waits for the expected packets, then until each sent byte has been read and cut. The
    // second wait catches surplus packets, which the first would miss.
    ASSERT_TRUE(Pump(client, [&] { return packets_.size() >= c.expected.size(); }));
    ASSERT_TRUE(DeliverRead(client, sent));  // and nothing more
    EXPECT_EQ(packets_, c.expected);
  }
  EXPECT_TRUE(client.IsConnect());
}

// A frame that can't fit would leave the receive thread waiting for ever with a full buffer, so it
// ends the connection with -4 instead.
TEST_F(QxTcpNetworkTest, FrameLongerThanTheBufferEndsTheReceiveThread) {
  struct Case {
    const char* name;
    int buffer;
    std::vector<uint8_t> bytes;
    std::string text;
  };
  // 59 bytes of payload and 6 of header make 65, one more than the buffer. In the garbage case the
  // length field reads 0xFFFF, far above 64. A buffer of 4 can't even hold a header.
  const std::vector<Case> cases = {
      {"one byte longer", 64, FramingPeer::Frame(5, std::vector<uint8_t>(59, 1)),
       "Receive from sever no enough buff size:64"},
      {"garbage", 64, std::vector<uint8_t>(200, 0xFF), "Receive from sever no enough buff size:64"},
      {"buffer shorter than a header", 4, FramingPeer::Frame(5, Bytes("abc")),
       "Receive from sever no enough buff size:4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    LogCapture log;
    FramingPeer peer;
    ASSERT_TRUE(peer.Start());
    TestClient client(1024, c.buffer);
    Connect(client, peer);
    ASSERT_TRUE(peer.Send(c.bytes));
    // Two calls: the `OnConnect` recorded by `Connect`, then the `OnClosed` under test.
    ASSERT_TRUE(PumpCalls(client, 2));
    EXPECT_EQ(calls_.back(), "OnClosed -4 " + c.text);
    EXPECT_TRUE(log.Contains("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"));
    EXPECT_FALSE(client.IsConnect());
    EXPECT_EQ(client.status(), SOCKSTAT::CLOSED);
    // The socket and the send thread stay until the scripts close the client.
    EXPECT_GE(client.ClientSocket(), 0);
    // The state is already `CLOSED`, yet this still reports -5: `Close` goes by the socket, which
    // is still open, and not by the state.
    client.Close();
    client.UpdateNetwork();
    EXPECT_EQ(calls_.back(), "OnClosed -5 Disconnected!");
    EXPECT_EQ(client.ClientSocket(), -1);
  }
}

// The packets were read before the end of the stream, so they have to reach the handler ahead of
// the close.
TEST_F(QxTcpNetworkTest, ServerClosingTheStreamEndsWithMinus3AfterThePacketsBeforeIt) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Connect(client, peer);
  calls_.clear();
  ASSERT_TRUE(peer.Send(Concat({FramingPeer::Frame(1, Bytes("a")), FramingPeer::Frame(2, Bytes("b"))})));
  peer.CloseConnection();
  // Everything arrives within one frame: packets first, then the close.
  ASSERT_TRUE(WaitFor([&] { return !client.IsConnect(); }));
  EXPECT_EQ(client.status(), SOCKSTAT::CLOSED);
  // A single pass, compared with the exact list: both packets and the close must come out of it,
  // in this order.
  client.UpdateNetwork();
  EXPECT_EQ(calls_, (std::vector<std::string>{"packet 1 1", "packet 2 1",
                                              "OnClosed -3 receive from server 0 bytes,closed it"}));
  EXPECT_GE(client.ClientSocket(), 0);
  client.Close();
  client.UpdateNetwork();
  EXPECT_EQ(calls_.back(), "OnClosed -5 Disconnected!");
  EXPECT_EQ(client.ClientSocket(), -1);
}

TEST_F(QxTcpNetworkTest, CloseEndsTheConnectionOnceAndOnlyWithASocket) {
  // No `Connect` is called on this client, so it has no socket; neither `Close` nor `Dispose` may
  // queue an event for it.
  TestClient idle(1024, 4096);
  Attach(idle);
  idle.Close();
  idle.Dispose();
  idle.UpdateNetwork();
  EXPECT_TRUE(calls_.empty()) << "Close without a socket queues nothing";

  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Connect(client, peer);
  calls_.clear();
  client.Close();
  EXPECT_EQ(client.status(), SOCKSTAT::CLOSED);
  EXPECT_FALSE(client.IsConnect());
  EXPECT_EQ(client.ClientSocket(), -1);
  // The socket is gone after the first call, so this one must not queue a second -5.
  client.Close();
  client.UpdateNetwork();
  // The receive thread may report its interrupted read first.
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.back(), "OnClosed -5 Disconnected!");
  if (calls_.size() == 2) {
    EXPECT_EQ(calls_[0], "OnClosed -3 the socket was closed");
  }
  EXPECT_LE(calls_.size(), 2u);
}

TEST_F(QxTcpNetworkTest, FailedConnectsReportThroughTheHandlers) {
  struct Case {
    const char* name;
    std::string host;
    int port;
    std::string call;
    SOCKSTAT status;
    std::string log;
  };
  // The two ways of failing differ. A connect that is tried and fails reports -1 through
  // `OnClosed` and leaves the state at `CONNECTING`; a port out of range reports -4 through
  // `OnConnect` and leaves it `CLOSED`.
  const std::vector<Case> cases = {
      {"nothing listening", "127.0.0.1", FramingPeer::UnusedPort(), "OnClosed -1 Connect failed", SOCKSTAT::CONNECTING,
       ""},
      {"unresolvable host", "nosuchhost.invalid", 80, "OnClosed -1 Connect failed", SOCKSTAT::CONNECTING,
       "getIPType err : "},
      {"port out of range", "127.0.0.1", 70000, "OnConnect -4 port 70000 is out of range", SOCKSTAT::CLOSED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    LogCapture log;
    TestClient client(1024, 4096);
    Attach(client);
    client.SetHostPort(c.host, c.port);
    client.Connect();
    ASSERT_TRUE(PumpCalls(client, 1));
    EXPECT_EQ(calls_, std::vector<std::string>{c.call});
    EXPECT_FALSE(client.IsConnect());
    EXPECT_EQ(client.status(), c.status);
    if (!c.log.empty()) {
      EXPECT_TRUE(log.Contains(c.log));
    }
    // The failed socket stays until Close.
    EXPECT_GE(client.ClientSocket(), 0);
    client.Close();  // ends the connect thread: whatever it queued is delivered now
    client.UpdateNetwork();
    EXPECT_EQ(calls_.back(), "OnClosed -5 Disconnected!");
    // The exact list shows that a failed connect is reported once, with nothing more arriving
    // after the thread has ended.
    EXPECT_EQ(calls_, (std::vector<std::string>{c.call, "OnClosed -5 Disconnected!"}));
    EXPECT_EQ(client.status(), SOCKSTAT::CLOSED);
  }
}

TEST_F(QxTcpNetworkTest, SendsFramesWholeInOrderAndPoolsTheArrays) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  // Frames from the pool, of a length no other test uses.
  std::vector<ByteArray> frames;
  // Each frame is filled with its own number, 1 to 4, so a swapped or torn frame shows in the
  // received bytes.
  for (uint8_t i = 1; i <= 4; ++i) {
    ByteArray frame = StreamBufferPool::GetBuffer(37);
    for (auto& b : *frame) b = i;
    frames.push_back(frame);
  }
  // Copied before anything is sent, because the pool zeroes an array when it comes back.
  const std::vector<uint8_t> expected =
      Concat({*frames[0], *frames[1], *frames[2], *frames[3]});
  // The address identifies the array later, when the pool hands it out again.
  const uint8_t* first = frames[0]->data();
  const int pooled = StreamBufferPool::bufferCount();

  // Queued before any send thread runs: it waits for the connection.
  client.SendMessage(frames[0]);
  Connect(client, peer);
  for (size_t i = 1; i < frames.size(); ++i) client.SendMessage(frames[i]);
  // Drops the test's own handles, leaving the arrays to the client and the pool.
  frames.clear();

  ASSERT_TRUE(peer.WaitForReceived(expected.size()));
  EXPECT_EQ(peer.Received(), expected);
  // The peer can have the bytes before the send thread has returned the arrays, so the count has
  // to be waited for. All four were out of the pool when `pooled` was taken.
  ASSERT_TRUE(WaitFor([&] { return StreamBufferPool::bufferCount() >= pooled + 4; }));
  ByteArray again = StreamBufferPool::GetBuffer(37);
  EXPECT_EQ(again->data(), first) << "a sent array goes back to the pool";
  EXPECT_EQ(*again, std::vector<uint8_t>(37, 0));
  StreamBufferPool::RecycleBuffer(again);

  LogCapture log;
  // A null message is logged and must not stop the client.
  client.SendMessage(nullptr);
  EXPECT_TRUE(log.Contains("SendMessage: no bytes to send"));
  client.Close();
}

TEST_F(QxTcpNetworkTest, SendsNeverBlockTheCallerAndCloseEndsABlockedSend) {
  FramingPeer peer(FramingPeer::Mode::NeverRead);
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Connect(client, peer);
  calls_.clear();
  // Far more than the socket buffers hold: the send thread blocks, the caller doesn't.
  for (int i = 0; i < 64; ++i) client.SendMessage(StreamBufferPool::GetBuffer(64 * 1024));
  client.UpdateNetwork();
  EXPECT_TRUE(client.IsConnect());
  // The socket takes no more bytes: the send thread's write is blocked.
  ASSERT_TRUE(WaitFor([&] {
    // With a timeout of 0, `poll` returns at once; a result of 0 means that the socket can't be
    // written to now.
    pollfd p{client.ClientSocket(), POLLOUT, 0};
    return ::poll(&p, 1, 0) == 0;
  }));
  // Has to wake the send thread out of its blocked write. If it didn't, this call couldn't finish
  // ending the threads, and the test would hang here.
  client.Close();
  EXPECT_EQ(client.status(), SOCKSTAT::CLOSED);
  EXPECT_EQ(client.ClientSocket(), -1);
  client.UpdateNetwork();
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.back(), "OnClosed -5 Disconnected!");
  // Looks at the calls before the last. The interrupted send and receive threads may each report
  // first, with -2 or -3. `rfind` from position 0 tests for a prefix.
  for (size_t i = 0; i + 1 < calls_.size(); ++i)
    EXPECT_TRUE(calls_[i].rfind("OnClosed -2 ", 0) == 0 || calls_[i].rfind("OnClosed -3 ", 0) == 0) << calls_[i];
}

TEST_F(QxTcpNetworkTest, HandlersMayCloseAndConnectWithinTheirPass) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Attach(client);
  int connects = 0;
  bool reconnected = false;
  // The chain under test: the first connect closes, the -5 connects again, and the second connect
  // stays open. All of it runs inside handlers, so `UpdateNetwork` has to cope with its client
  // being closed and connected during a pass.
  client.SetOnConnect([&](QxNetworkBase* sender, int result, const std::string& msg) {
    Note("OnConnect " + std::to_string(result) + " " + msg);
    if (++connects == 1) sender->Close();  // its -5 arrives in this same pass
  });
  client.SetOnClosed([&](QxNetworkBase* sender, int result, const std::string& msg) {
    Note("OnClosed " + std::to_string(result) + " " + msg);
    // `reconnected` limits this to one new connection; without it, a further -5 would start
    // another.
    if (result == -5 && !reconnected) {
      reconnected = true;
      sender->Connect();
    }
  });
  client.SetHostPort("127.0.0.1", peer.port());
  client.Connect();
  ASSERT_TRUE(Pump(client, [&] { return connects == 2; }));
  EXPECT_EQ(calls_.front(), "OnConnect 0 Connect successfully");
  EXPECT_EQ(calls_.back(), "OnConnect 0 Connect successfully");
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "OnClosed -5 Disconnected!"), calls_.end());
  EXPECT_TRUE(client.IsConnect());
  EXPECT_TRUE(peer.WaitForConnections(2));
}

TEST_F(QxTcpNetworkTest, AFailingHandlerEndsOnlyItsPass) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Connect(client, peer);
  LogCapture log;
  int delivered = 0;
  // Set after `Connect`, which installs the fixture's handlers and would overwrite this one.
  client.SetReceivePkgHandle([&](const PacketBytes& bytes, int, int) {
    ++delivered;
    if (bytes && bytes[0] == 'x') throw std::runtime_error("boom");
  });
  // Three packets in one batch; the first throws, so the other two aren't delivered.
  const int cut = client.framesCut();
  ASSERT_TRUE(peer.Send(Concat({FramingPeer::Frame(1, Bytes("x")), FramingPeer::Frame(2, Bytes("y")),
                                FramingPeer::Frame(3, Bytes("z"))})));
  // Waits until all three frames are cut, so that the next pass finds them in one batch. Otherwise
  // `y` and `z` might arrive after the exception and be delivered.
  ASSERT_TRUE(WaitFor([&] { return client.framesCut() >= cut + 3; }));
  EXPECT_FALSE(client.ReceiveQueueEmpty());
  client.UpdateNetwork();
  EXPECT_EQ(delivered, 1);
  EXPECT_TRUE(log.Contains("Got the fucking exception :boom"));
  ASSERT_TRUE(peer.Send(FramingPeer::Frame(4, Bytes("w"))));
  // The count goes from 1 to 2 with packet 4; packets 2 and 3 were lost with the failed pass and
  // don't come back.
  ASSERT_TRUE(Pump(client, [&] { return delivered == 2; }));

  // An event handler that fails drops the rest of its pass (here the -5 it queued).
  client.Close();
  // Delivers this close before the calls are cleared, so that its -5 can't be taken for the one
  // checked below.
  client.UpdateNetwork();
  calls_.clear();
  // Records nothing itself, so `calls_` holds just what `OnClosed` and the packets add from here
  // on.
  client.SetOnConnect([&](QxNetworkBase* sender, int, const std::string&) {
    sender->Close();
    throw std::runtime_error("bang");
  });
  client.Connect();
  ASSERT_TRUE(Pump(client, [&] { return log.Contains("Got exception :bang"); }));
  client.UpdateNetwork();  // anything queued after the failed pass
  // A -3 from the interrupted read is allowed here; only the -5 queued before the exception must
  // be missing.
  for (const std::string& call : calls_) EXPECT_NE(call, "OnClosed -5 Disconnected!") << "after the failure";
  EXPECT_FALSE(client.IsConnect());
}

TEST_F(QxTcpNetworkTest, FirstStopDiscardsQueuedPacketsLaterStopsKeepThem) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 4096);
  Connect(client, peer);
  ASSERT_TRUE(peer.Send(FramingPeer::Frame(1, Bytes("first"))));
  // Waits without pumping, so the packet is still queued when `Close` comes.
  ASSERT_TRUE(WaitFor([&] { return !client.ReceiveQueueEmpty(); }));
  // The first stop disposes of the receive queue along with the packet in it. That happens once in
  // a client's life, as with the queue's own `Dispose`, so the second `Close` below leaves its
  // packet in place.
  client.Close();
  client.UpdateNetwork();
  EXPECT_TRUE(packets_.empty()) << "discarded at the first stop";

  client.Connect();
  ASSERT_TRUE(peer.WaitForConnections(2));
  ASSERT_TRUE(Pump(client, [&] { return client.IsConnect(); }));
  ASSERT_TRUE(peer.Send(FramingPeer::Frame(2, Bytes("second"))));
  ASSERT_TRUE(WaitFor([&] { return !client.ReceiveQueueEmpty(); }));
  client.Close();
  // Cleared after `Close` but before the pass, so the list shows what a closed client still
  // delivers: the packet first, then its own -5.
  calls_.clear();
  client.UpdateNetwork();
  EXPECT_EQ(packets_, std::vector<Packet>{P(2, "second")});
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.front(), "packet 2 6");
  EXPECT_EQ(calls_.back(), "OnClosed -5 Disconnected!");
}

TEST_F(QxTcpNetworkTest, RepeatedConnectCloseAndDisposeLeakNothing) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  // Taken once the peer is running, so its listening socket and threads are part of the baseline.
  const size_t fds = CountEntries("/proc/self/fd");
  const size_t threads = CountEntries("/proc/self/task");
  const int streams = StreamBufferPool::streamCount();
  {
    TestClient client(1024, 8192);
    Attach(client);
    client.SetHostPort("127.0.0.1", peer.port());
    for (int i = 0; i < 30; ++i) {
      client.Connect();  // also closes the previous connection
      ASSERT_TRUE(Pump(client, [&] { return client.IsConnect(); })) << "round " << i;
      // Rounds 0, 3, 6 and so on end with `Close`, rounds 1, 4, 7 with `Dispose`; the rest stay
      // open, which leaves the closing to the next `Connect`.
      if (i % 3 == 0) client.Close();
      if (i % 3 == 1) client.Dispose();
    }
    client.Dispose();
    client.UpdateNetwork();
  }
  {
    // Connecting and then dropping the client without closing it.
    TestClient client(1024, 8192);
    client.SetHostPort("127.0.0.1", peer.port());
    client.Connect();
    ASSERT_TRUE(WaitFor([&] { return client.IsConnect(); }));
  }
  // 30 rounds and the one connection of the second block make 31.
  ASSERT_TRUE(peer.WaitForConnections(31));
  // The peer keeps its ends open; the client's sockets and threads are gone.
  EXPECT_EQ(CountEntries("/proc/self/fd"), fds + static_cast<size_t>(peer.connections()));
  EXPECT_EQ(CountEntries("/proc/self/task"), threads);
  // All 31 connections use a receive buffer of the same size, so at most one new buffer may have
  // been made for them.
  EXPECT_LE(StreamBufferPool::streamCount(), streams + 1) << "one receive buffer, reused";
}

TEST_F(QxTcpNetworkTest, SteadyStreamAllocatesNothing) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  TestClient client(1024, 16384);
  Connect(client, peer);
  constexpr int kBurst = 100;
  std::vector<uint8_t> burst;
  // A frame is 6 + 64 = 70 bytes and a burst 7000, so even the double burst of 14000 fits into the
  // receive buffer of 16384. The payload repeats the frame's number, which lets the handler match
  // it against the id.
  for (int i = 0; i < kBurst; ++i) {
    auto frame = FramingPeer::Frame(static_cast<uint16_t>(i), std::vector<uint8_t>(64, static_cast<uint8_t>(i)));
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  long delivered = 0;
  long badPayloads = 0;
  client.SetReceivePkgHandle([&](const PacketBytes& bytes, int id, int len) {
    ++delivered;
    if (!bytes || len != 64 || bytes[63] != static_cast<uint8_t>(id)) ++badPayloads;
  });
  // Runs inside the counted stretch, so its own loop must not allocate. That rules out `Pump`,
  // whose `std::function` arguments may do so. Returns false if a burst can't be sent or isn't
  // delivered within 5 seconds.
  auto runBursts = [&](int count) {
    for (int b = 0; b < count; ++b) {
      const long target = delivered + kBurst;
      if (!peer.Send(burst)) return false;
      const auto end = std::chrono::steady_clock::now() + 5s;
      while (delivered < target) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.UpdateNetwork();
        std::this_thread::yield();
      }
    }
    return true;
  };
  // Warm-up: a double burst left to queue up at once grows the queues and
  // fills the pool beyond what a single burst needs, then ordinary bursts.
  const std::vector<uint8_t> doubleBurst = Concat({burst, burst});
  const int cut = client.framesCut();
  ASSERT_TRUE(peer.Send(doubleBurst));
  // Nothing is delivered until all 200 frames are cut; pumping earlier would keep the queue short,
  // and it could then grow during the counted stretch.
  ASSERT_TRUE(WaitFor([&] { return client.framesCut() >= cut + 2 * kBurst; }));
  ASSERT_TRUE(Pump(client, [&] { return delivered == 2 * kBurst; }));
  ASSERT_TRUE(runBursts(10));
  // The send thread allocates its scratch list as it starts: one array sent
  // and back in the pool shows it running.
  ByteArray probe = StreamBufferPool::GetBuffer(64);
  // Taken while the probe is out of the pool, so a higher count means that the send thread has
  // returned it.
  const int pooled = StreamBufferPool::bufferCount();
  client.SendMessage(std::move(probe));
  ASSERT_TRUE(peer.WaitForReceived(64));
  ASSERT_TRUE(WaitFor([&] { return StreamBufferPool::bufferCount() > pooled; }));

  // The counter sees allocations at all.
  g_allocations = 0;
  // Calls the allocation functions directly, because a compiler may leave out a matching pair of
  // `new` and `delete` expressions. The result must be exactly 1, so another thread that allocates
  // at this moment fails the test too.
  g_countAllocations = true;
  ::operator delete(::operator new(16));
  g_countAllocations = false;
  ASSERT_EQ(g_allocations.load(), 1);

  g_allocations = 0;
  g_countAllocations = true;
  const bool ran = runBursts(30);
  // Switched off before the assertions, since gtest may allocate in them.
  g_countAllocations = false;
  ASSERT_TRUE(ran);
  EXPECT_EQ(g_allocations.load(), 0) << "allocations while 3000 frames passed";
  EXPECT_EQ(badPayloads, 0);
  // 200 frames of the double burst, 1000 of the warm-up and 3000 of the counted bursts make 4200,
  // or 42 bursts.
  EXPECT_EQ(delivered, 42 * kBurst);
}

TEST_F(QxTcpNetworkTest, AHandlerThatKeepsTheBytesStillSeesItsOwnAfterTheBufferTurnsOver) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  // A frame here is 106 bytes, so the buffer holds two whole ones at most, and 300 frames
  // overwrite it many times.
  TestClient client(1024, 256);  // a small receive buffer turns over quickly
  Connect(client, peer);
  // The bytes depend on both the id and the position, so a payload overwritten by a later frame is
  // noticed. For id 10 the first byte is 310 modulo 256 = 54.
  auto payload = [](int id) {
    std::vector<uint8_t> p(100);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(id * 31 + static_cast<int>(i));
    return p;
  };
  std::vector<std::pair<int, ByteArray>> kept;
  int delivered = 0;
  client.SetReceivePkgHandle([&](const PacketBytes& bytes, int id, int) {
    ++delivered;
    // `bytes` is a view that the next reads may overwrite; `Keep` yields an array that stays valid
    // after the handler returns. Ids 0, 10 up to 290 give 30 of them.
    if (id % 10 == 0) kept.emplace_back(id, bytes.Keep());
  });
  constexpr int kFrames = 300;
  std::vector<uint8_t> stream;
  for (int id = 0; id < kFrames; ++id) {
    auto frame = FramingPeer::Frame(static_cast<uint16_t>(id), payload(id));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(peer.Send(stream));
  ASSERT_TRUE(Pump(client, [&] { return delivered == kFrames; }));
  ASSERT_EQ(kept.size(), static_cast<size_t>(kFrames / 10));
  // Compared after the last frame has been delivered, when the receive buffer has long been
  // reused.
  for (const auto& [id, bytes] : kept) EXPECT_EQ(*bytes, payload(id)) << "packet " << id;
}

// The script view: the client as scripts use it, handlers as Lua functions.
TEST(QxTcpNetworkScriptTest, ScriptConnectsSendsAFrameAndReceivesPackets) {
  FramingPeer peer;
  ASSERT_TRUE(peer.Start());
  engine::World world;
  LuaEnv env;
  // The script reads `port` as it runs, so it has to be set first.
  env.SetGlobal("port", peer.port());
  LuaCallResult r = env.DoString(R"(
    log = {}
    net = Networks.QxTcpNetwork(4096, 65536)
    net:SetHostPort("127.0.0.1", port)
    net.OnConnect = function(sender, result, msg)
      log[#log + 1] = "connect " .. result .. " " .. msg
      if result == ESocketError.NORMAL then
        -- a whole frame: id, payload length, two spare bytes, payload
        net:SendMessage(string.pack(">I2I2I2", 1001, 5, 0) .. "hello")
      end
    end
    net.OnClosed = function(sender, result, msg)
      log[#log + 1] = "closed " .. result .. " " .. msg
    end
    net.ReceivePkgHandle = function(bytes, msgId, msgLen)
      log[#log + 1] = "packet " .. msgId .. " " .. msgLen .. " " .. tostring(bytes)
    end
    net:Connect()
    function Update() net:UpdateNetwork() end
  )",
                                 "@net.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  // Scripts drive the client themselves: C++ calls the global `Update`, which calls
  // `UpdateNetwork`, and the Lua handlers run inside that call.
  LuaFunction update = env.GetGlobalFunction("Update");
  auto logText = [&] { return env.DoString("return table.concat(log, '|')").first().AsString(); };
  auto pumpUntil = [&](const std::function<bool()>& done) {
    return WaitFor([&] {
      // A Lua error that gets out of `Update` fails the test, while the loop goes on to its time
      // limit.
      EXPECT_TRUE(update.Call().ok);
      return done();
    });
  };

  ASSERT_TRUE(pumpUntil([&] { return !logText().empty(); }));
  EXPECT_EQ(logText(), "connect 0 Connect successfully");
  // `string.pack(">I2I2I2", 1001, 5, 0)` writes three big-endian 16-bit values, the bytes 03 E9 00
  // 05 00 00. With the 5 payload bytes that makes 11, the same as the peer's own framing.
  const std::vector<uint8_t> sent = FramingPeer::Frame(1001, Bytes("hello"));
  ASSERT_TRUE(peer.WaitForReceived(sent.size()));
  EXPECT_EQ(peer.Received(), sent);

  ASSERT_TRUE(peer.Send(Concat({FramingPeer::Frame(7, Bytes("hi")), FramingPeer::Frame(20001, {})})));
  ASSERT_TRUE(pumpUntil([&] { return logText().find("20001") != std::string::npos; }));
  // A payload reaches Lua as a string, and the null bytes of the empty 20001 frame as nil.
  EXPECT_EQ(logText(), "connect 0 Connect successfully|packet 7 2 hi|packet 20001 0 nil");

  ASSERT_TRUE(env.DoString("net:Close() net:UpdateNetwork()").ok);
  // Looks at the last entry only, because the interrupted read may have logged a -3 before it.
  EXPECT_EQ(env.DoString("return log[#log]").first().AsString(), "closed -5 Disconnected!");
  EXPECT_FALSE(env.DoString("return net:IsConnect()").first().AsBool());
}

}  // namespace
