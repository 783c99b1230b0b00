// tolva-test: threads
// The receive queue and the send queue: one locked queue, checked for both.
#include "src/net/LockedQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "src/net/MessageQueue.h"
#include "src/net/SendMessageQueue.h"
#include "src/net/StreamBufferPool.h"
#include "tests/support/WorkerSteps.h"

namespace {

using CustomDataStruct::ByteArray;
using CustomDataStruct::StreamBufferPool;
using Networks::Message;

// Items carry a number in a pooled array of a length no other test uses.
constexpr int kLength = 23;

// The number has to fit in one byte, so only 0 to 255 can be told apart; callers with larger
// counts reduce them modulo 256 first.
ByteArray Numbered(int n) {
  ByteArray bytes = StreamBufferPool::GetBuffer(kLength);
  (*bytes)[0] = static_cast<uint8_t>(n);
  return bytes;
}

// Has the same member names as `SendQueue`, which lets one test body serve both queues. A further
// kind of queue needs these five names and an entry in `Kinds`.
struct ReceiveQueue {
  using Queue = Networks::MessageQueue;
  using Item = Message;
  static Item Make(int n) { return Message(1000 + n, kLength, Numbered(n)); }
  // Reads the number back from the payload, not from the message's id, so it also shows that the
  // array travelled with its message.
  static int Number(const Item& m) { return (*m.bytes)[0]; }
  static ByteArray Array(const Item& m) { return m.bytes; }
};

// Here the item is the array itself, so `Array` gives another handle to the same bytes, not a copy
// of them.
struct SendQueue {
  using Queue = Networks::SendMessageQueue;
  using Item = ByteArray;
  static Item Make(int n) { return Numbered(n); }
  static int Number(const Item& b) { return (*b)[0]; }
  static ByteArray Array(const Item& b) { return b; }
};

template <typename Kind>
class LockedQueueTest : public ::testing::Test {
 protected:
  using Queue = typename Kind::Queue;
  using Item = typename Kind::Item;

  static std::vector<int> Numbers(const std::vector<Item>& items) {
    std::vector<int> out;
    for (const Item& item : items) out.push_back(Kind::Number(item));
    return out;
  }
};

using Kinds = ::testing::Types<ReceiveQueue, SendQueue>;
// Each `TYPED_TEST` below runs once per kind. Inside it `TypeParam` is the kind, and `TestFixture`
// supplies the matching `Queue` and `Item` types.
TYPED_TEST_SUITE(LockedQueueTest, Kinds);

TYPED_TEST(LockedQueueTest, HandsOverEverythingInOrderToEmptyAndFilledLists) {
  typename TestFixture::Queue queue(10);
  EXPECT_TRUE(queue.Empty());
  queue.Add(TypeParam::Make(1));
  std::vector<typename TestFixture::Item> range{TypeParam::Make(2), TypeParam::Make(3)};
  // `AddRange` empties the list it is given, which is why `range` gets new contents before it is
  // used again below.
  queue.AddRange(range);
  EXPECT_TRUE(range.empty());
  EXPECT_FALSE(queue.Empty());

  std::vector<typename TestFixture::Item> list;
  queue.MoveTo(list);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(TestFixture::Numbers(list), (std::vector<int>{1, 2, 3}));

  // A list that already holds items gets the queue's appended after them,
  // and a range added to a non-empty queue goes behind what it holds.
  queue.Add(TypeParam::Make(4));
  range = {TypeParam::Make(5)};
  queue.AddRange(range);
  queue.MoveTo(list);
  EXPECT_EQ(TestFixture::Numbers(list), (std::vector<int>{1, 2, 3, 4, 5}));
  queue.MoveTo(list);
  EXPECT_EQ(list.size(), 5u) << "an empty queue adds nothing";
}

// A queue's first `Dispose` drops its items and returns their arrays to the pool; later calls
// leave the contents alone. `queue` uses up its first call while empty, so item 1 survives the
// second.
TYPED_TEST(LockedQueueTest, FirstDisposePoolsTheArraysLaterOnesKeepTheItems) {
  typename TestFixture::Queue queue(10);
  queue.Dispose();  // the first call, even on an empty queue
  queue.Add(TypeParam::Make(1));
  queue.Dispose();  // does nothing now: the queue stays usable
  EXPECT_FALSE(queue.Empty());

  typename TestFixture::Queue fresh(10);
  typename TestFixture::Item first = TypeParam::Make(7);
  // A second handle to the array of item 7, kept to look at its bytes after the queue has given it
  // back.
  const ByteArray array = TypeParam::Array(first);
  fresh.Add(std::move(first));
  fresh.Add(TypeParam::Make(8));
  // Counted while both arrays are out of the pool, so the two that `Dispose` returns show up as
  // exactly +2.
  const int pooled = StreamBufferPool::bufferCount();
  fresh.Dispose();
  EXPECT_TRUE(fresh.Empty());
  EXPECT_EQ(StreamBufferPool::bufferCount(), pooled + 2);
  EXPECT_EQ(*array, std::vector<uint8_t>(kLength, 0)) << "zeroed in the pool";
  fresh.Add(TypeParam::Make(9));
  fresh.Dispose();
  EXPECT_FALSE(fresh.Empty());

  std::vector<typename TestFixture::Item> list;
  queue.MoveTo(list);
  fresh.MoveTo(list);
  EXPECT_EQ(TestFixture::Numbers(list), (std::vector<int>{1, 9}));
}

// The worker mixes `AddRange` (every third item) with `Add`, so the test fails if the two ways in
// don't share one order. Numbers wrap at 256 because an item stores its number in a byte.
TYPED_TEST(LockedQueueTest, AWorkerThreadsItemsAllArriveInOrder) {
  typename TestFixture::Queue queue(10);
  constexpr int kCount = 2000;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      if (i % 3 == 0) {
        std::vector<typename TestFixture::Item> range{TypeParam::Make(i % 256)};
        queue.AddRange(range);
      } else {
        queue.Add(TypeParam::Make(i % 256));
      }
    }
  });
  std::vector<typename TestFixture::Item> list;
  // `MoveTo` appends, so the batch has to be cleared after its items are moved on, or the next
  // round would add them to `list` again.
  std::vector<typename TestFixture::Item> batch;
  const bool all = tolva::test::WaitFor([&] {
    if (!queue.Empty()) {
      queue.MoveTo(batch);
      for (auto& item : batch) list.push_back(std::move(item));
      batch.clear();
    }
    return list.size() >= static_cast<size_t>(kCount);
  });
  // Joined before the assertion: `ASSERT_TRUE` returns on failure, and destroying a thread that is
  // still joinable ends the process.
  worker.join();
  ASSERT_TRUE(all) << list.size() << " of " << kCount;
  std::vector<int> expected;
  for (int i = 0; i < kCount; ++i) expected.push_back(i % 256);
  EXPECT_EQ(TestFixture::Numbers(list), expected);
}

}  // namespace
