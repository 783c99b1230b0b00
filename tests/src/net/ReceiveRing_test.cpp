// tolva-test: threads
// The receive ring: frames cut in place, however the stream is split, and
// packets whose bytes stay put until they are released.
#include "src/net/ReceiveRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "src/net/Message.h"
#include "src/net/MessageQueue.h"
#include "tests/support/FramingPeer.h"

namespace {

using Networks::Message;
using Networks::ReceiveRing;
using tolva::test::FramingPeer;

struct Cut {
  int id;
  int len;
  std::vector<uint8_t> bytes;
  bool null;
  bool operator==(const Cut&) const = default;
};

std::vector<uint8_t> Stream(const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> out;
  for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

std::vector<uint8_t> Payload(size_t n, uint8_t seed) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
  return p;
}

// Feeds `stream` in reads of the given sizes (cycled); returns the packets
// cut, read while all are still held, or stops at a full buffer.
std::vector<Cut> Feed(ReceiveRing& ring, const std::vector<uint8_t>& stream, const std::vector<size_t>& reads,
                      std::vector<Message>* held = nullptr, bool* full = nullptr) {
  std::vector<Message> got;
  size_t offset = 0;
  size_t r = 0;
  while (offset < stream.size()) {
    int room = 0;
    uint8_t* at = ring.Space(&room);
    if (room == 0) {
      if (full) *full = true;
      break;
    }
    const size_t n = std::min({reads[r++ % reads.size()], stream.size() - offset, static_cast<size_t>(room)});
    std::memcpy(at, stream.data() + offset, n);
    offset += n;
    ring.Commit(static_cast<int>(n), got);
  }
  std::vector<Cut> out;
  for (const Message& m : got) {
    CustomDataStruct::PacketBytes b = m.payload();
    out.push_back({m.msgId, m.msgLen, b.ToVector(), b == nullptr});
  }
  if (held)
    for (Message& m : got) held->push_back(std::move(m));
  else
    for (Message& m : got) m.Release();
  return out;
}

TEST(ReceiveRingTest, CutsTheSameFramesWhereverTheStreamIsSplit) {
  const std::vector<std::vector<uint8_t>> frames = {
      FramingPeer::Frame(1, Payload(3, 1)),  FramingPeer::Frame(7, {}),          FramingPeer::Frame(20001, {}),
      FramingPeer::Frame(2, Payload(40, 2)), FramingPeer::Frame(0xFFFF, Payload(1, 9)), FramingPeer::Frame(3, Payload(50, 3)),
  };
  const std::vector<uint8_t> stream = Stream(frames);
  const std::vector<Cut> expected = {{1, 3, Payload(3, 1), false},  {20001, 0, {}, true},
                                     {2, 40, Payload(40, 2), false}, {0xFFFF, 1, Payload(1, 9), false},
                                     {3, 50, Payload(50, 3), false}};
  // Buffers from exactly the longest frame (56 bytes) up: small ones move
  // incomplete frames to fresh chunks all the time.
  for (int buffer : {56, 57, 64, 100, 4096}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    {
      ReceiveRing ring(buffer);
      ring.Begin();
      EXPECT_EQ(Feed(ring, stream, {1}), expected) << "one byte at a time";
      EXPECT_EQ(ring.buffered(), 0);
    }
    for (size_t split = 1; split < stream.size(); ++split) {
      ReceiveRing ring(buffer);
      ring.Begin();
      EXPECT_EQ(Feed(ring, stream, {split, stream.size()}), expected) << "split at " << split;
    }
  }
}

TEST(ReceiveRingTest, AFrameLongerThanTheBufferFillsItAndNeverCompletes) {
  ReceiveRing ring(64);
  ring.Begin();
  bool full = false;
  const std::vector<uint8_t> stream = Stream({FramingPeer::Frame(1, Payload(10, 1)), FramingPeer::Frame(5, Payload(59, 5))});
  EXPECT_EQ(Feed(ring, stream, {7}, nullptr, &full), (std::vector<Cut>{{1, 10, Payload(10, 1), false}}));
  EXPECT_TRUE(full);
  EXPECT_EQ(ring.buffered(), 64);
  // A buffer shorter than a header is full before any frame.
  ReceiveRing tiny(4);
  tiny.Begin();
  full = false;
  EXPECT_TRUE(Feed(tiny, FramingPeer::Frame(1, Payload(2, 1)), {3}, nullptr, &full).empty());
  EXPECT_TRUE(full);
}

TEST(ReceiveRingTest, HeldPacketsKeepTheirBytesWhileMoreArriveAndChunksAreReusedOnceReleased) {
  ReceiveRing ring(256);
  ring.Begin();
  std::vector<Message> held;
  // Many rounds of frames while the first round is still held: its views must not change.
  const std::vector<uint8_t> first = Stream({FramingPeer::Frame(1, Payload(100, 1)), FramingPeer::Frame(2, Payload(100, 2))});
  Feed(ring, first, {37}, &held);
  ASSERT_EQ(held.size(), 2u);
  for (int round = 0; round < 50; ++round)
    Feed(ring, Stream({FramingPeer::Frame(9, Payload(120, static_cast<uint8_t>(round)))}), {50});
  EXPECT_EQ(held[0].payload().ToVector(), Payload(100, 1));
  EXPECT_EQ(held[1].payload().ToVector(), Payload(100, 2));
  // A kept copy is the handler's own, whatever the ring does next.
  CustomDataStruct::ByteArray kept = held[1].payload().Keep();
  const int chunks = ring.chunks();
  for (Message& m : held) m.Release();
  for (int round = 0; round < 50; ++round)
    Feed(ring, Stream({FramingPeer::Frame(9, Payload(120, static_cast<uint8_t>(round)))}), {50});
  EXPECT_EQ(*kept, Payload(100, 2));
  EXPECT_EQ(ring.chunks(), chunks) << "released chunks are reused, no new ones";
}

// The receive thread cuts and queues while the main thread delivers and
// releases: every payload arrives intact (and thread sanitizer sees the
// hand-over of each chunk).
TEST(ReceiveRingTest, PacketsCrossThreadsIntactWhileChunksTurnOver) {
  constexpr int kFrames = 20000;
  ReceiveRing ring(512);
  Networks::MessageQueue queue(10);
  std::thread receiver([&] {
    ring.Begin();
    std::vector<Message> batch;
    std::vector<uint8_t> stream;
    for (int i = 0; i < kFrames; ++i) {
      auto f = FramingPeer::Frame(static_cast<uint16_t>(i), Payload(static_cast<size_t>(1 + i % 90), static_cast<uint8_t>(i)));
      stream.insert(stream.end(), f.begin(), f.end());
    }
    size_t offset = 0;
    while (offset < stream.size()) {
      int room = 0;
      uint8_t* at = ring.Space(&room);
      const size_t n = std::min<size_t>({static_cast<size_t>(room), 97, stream.size() - offset});
      std::memcpy(at, stream.data() + offset, n);
      offset += n;
      ring.Commit(static_cast<int>(n), batch);
      queue.AddRange(batch);
    }
    ring.End();
  });
  int delivered = 0;
  int bad = 0;
  std::vector<Message> list;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (delivered < kFrames && std::chrono::steady_clock::now() < deadline) {
    queue.MoveTo(list);
    for (Message& m : list) {
      const int i = delivered++;
      if (m.msgId != (i & 0xFFFF) || m.payload().ToVector() != Payload(static_cast<size_t>(1 + i % 90), static_cast<uint8_t>(i)))
        ++bad;
      m.Release();
    }
    list.clear();
  }
  receiver.join();
  EXPECT_EQ(delivered, kFrames);
  EXPECT_EQ(bad, 0);
}

}  // namespace
