/*
 * Checks how the pool hands out and takes back byte arrays and stream buffers. The usual pattern
 * is to take an item, recycle it, ask for the same length again and compare pointers: the same
 * object coming back proves reuse, and the counts show what the pool holds in between. The arrays
 * are shared pointers, so a test can still look inside one after giving it back. Refused calls are
 * also checked for leaving the counts as they were.
 */
#include "src/net/StreamBufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using CustomDataStruct::ByteArray;
using CustomDataStruct::MakeByteArray;
using CustomDataStruct::StreamBuffer;
using CustomDataStruct::StreamBufferPool;

// The pool is process-wide, so each test uses lengths of its own and
// compares counts with their values at its start.

TEST(StreamBufferPoolTest, ArraysComeByExactLengthZeroedAndReturnOldestFirst) {
  ByteArray a = StreamBufferPool::GetBuffer(41);
  ByteArray b = StreamBufferPool::GetBuffer(41);
  ASSERT_EQ(a->size(), 41u);
  EXPECT_EQ(*a, std::vector<uint8_t>(41, 0));
  EXPECT_NE(a, b);
  // Both arrays are dirtied, so the zeros seen after recycling must come from the pool's own
  // clearing.
  std::fill(a->begin(), a->end(), uint8_t{7});
  std::fill(b->begin(), b->end(), uint8_t{9});

  const int before = StreamBufferPool::bufferCount();
  // The order matters: a goes in first, so of the two later requests for 41 the first must return
  // a and the second b.
  StreamBufferPool::RecycleBuffer(a);
  StreamBufferPool::RecycleBuffer(b);
  EXPECT_EQ(StreamBufferPool::bufferCount(), before + 2);
  EXPECT_EQ(*a, std::vector<uint8_t>(41, 0)) << "zeroed when pooled";

  // Nothing is rounded: other lengths never get these arrays.
  ByteArray other = StreamBufferPool::GetBuffer(40);
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  EXPECT_EQ(StreamBufferPool::GetBuffer(41), a);
  EXPECT_EQ(StreamBufferPool::GetBuffer(41), b);
  // Two arrays went in and two came out, so the request for 40 took nothing from the pool.
  EXPECT_EQ(StreamBufferPool::bufferCount(), before);
}

// The pool's calls and the StreamBuffer constructor must refuse a bad size with the same exception
// type and the same text.
TEST(StreamBufferPoolTest, SizesBelowOneAreRefused) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"GetBuffer(0)", [] { StreamBufferPool::GetBuffer(0); }},
      {"GetBuffer(-5)", [] { StreamBufferPool::GetBuffer(-5); }},
      {"GetStream(0)", [] { StreamBufferPool::GetStream(0, true, true); }},
      {"StreamBuffer(0)", [] { StreamBuffer s(0, true, true); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    try {
      call();
      // Reached only if the call returned normally. An exception of another type isn't caught here
      // and leaves the test body.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "expectedSize must > 0!");
    }
  }
}

TEST(StreamBufferPoolTest, KeepsAtMost501ArraysAndIgnoresNullAndEmpty) {
  const int start = StreamBufferPool::bufferCount();
  // Leaves room for at least one more array, since recycling is refused once the count passes this
  // size.
  ASSERT_LE(start, StreamBufferPool::BUFFER_POOL_SIZE);
  StreamBufferPool::RecycleBuffer(nullptr);
  StreamBufferPool::RecycleBuffer(MakeByteArray(0));
  EXPECT_EQ(StreamBufferPool::bufferCount(), start);

  // 600 is more than fits whatever the start was. From a start of 0, the first 501 are kept and
  // the other 99 are dropped. The limit counts arrays of all lengths together.
  for (int i = 0; i < 600; ++i) StreamBufferPool::RecycleBuffer(MakeByteArray(4242));
  // Accepted while the count is at most 500, so the last one makes 501.
  EXPECT_EQ(StreamBufferPool::bufferCount(), StreamBufferPool::BUFFER_POOL_SIZE + 1);
  // Takes out just what was added, 498 arrays for a start of 3. Otherwise the pool would stay full
  // and later tests in this process couldn't recycle an array.
  for (int i = start; i < StreamBufferPool::BUFFER_POOL_SIZE + 1; ++i) StreamBufferPool::GetBuffer(4242);
  EXPECT_EQ(StreamBufferPool::bufferCount(), start);
}

TEST(StreamBufferPoolTest, BatchFormsActLikeOneCallPerArray) {
  ByteArray a = StreamBufferPool::GetBuffer(31);
  ByteArray b = StreamBufferPool::GetBuffer(31);
  (*a)[0] = 1;
  // The null and the empty array stand between the real ones, to show that they are skipped and
  // don't end the batch.
  std::vector<ByteArray> back = {a, nullptr, MakeByteArray(0), b};
  const int before = StreamBufferPool::bufferCount();
  StreamBufferPool::RecycleBuffers(back);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(StreamBufferPool::bufferCount(), before + 2);
  EXPECT_EQ((*a)[0], 0);

  // Every length is checked before anything is taken.
  const int bad[] = {31, 0};
  ByteArray out[2];
  // The bad length comes second. Checking while taking would already have removed one array of 31,
  // leaving before + 1.
  EXPECT_THROW(StreamBufferPool::GetBuffers(bad, 2, out), std::invalid_argument);
  EXPECT_EQ(StreamBufferPool::bufferCount(), before + 2);

  const int lengths[] = {31, 32, 31};
  ByteArray got[3];
  // The two pooled arrays of 31 fill slots 0 and 2 in the order they were recycled, and slot 1
  // gets an array of 32 from elsewhere, so the count drops by two.
  StreamBufferPool::GetBuffers(lengths, 3, got);
  EXPECT_EQ(got[0], a);
  EXPECT_EQ(got[2], b);
  ASSERT_NE(got[1], nullptr);
  EXPECT_EQ(got[1]->size(), 32u);
  EXPECT_EQ(StreamBufferPool::bufferCount(), before);
}

TEST(StreamBufferPoolTest, CopyingFormsUsePooledArrays) {
  StreamBuffer source(10, true, true);
  ByteArray bytes = MakeByteArray(10);
  // Each byte is its index plus one, so a range can be read off its values: start 3 with length 4
  // gives 4, 5, 6, 7.
  for (int i = 0; i < 10; ++i) (*bytes)[i] = static_cast<uint8_t>(i + 1);
  source.CopyFrom(bytes, 0, 0, 10);

  EXPECT_EQ(*StreamBufferPool::GetBuffer(source), *bytes);
  EXPECT_EQ(*source.ToArray(), *bytes);
  EXPECT_EQ(*StreamBufferPool::GetBuffer(source, 3, 4), (std::vector<uint8_t>{4, 5, 6, 7}));
  EXPECT_EQ(*source.ToArray(9, 1), std::vector<uint8_t>{10});

  ByteArray pooled = StreamBufferPool::GetBuffer(3);
  StreamBufferPool::RecycleBuffer(pooled);
  EXPECT_EQ(StreamBufferPool::GetBuffer(source, 0, 3), pooled) << "the copy goes into a pooled array";

  const int before = StreamBufferPool::bufferCount();
  // Start 8 plus length 5 is 13, past the 10 bytes, and -1 lies before them.
  EXPECT_THROW(StreamBufferPool::GetBuffer(source, 8, 5), std::out_of_range);
  EXPECT_THROW(StreamBufferPool::GetBuffer(source, -1, 2), std::out_of_range);
  EXPECT_EQ(StreamBufferPool::bufferCount(), before) << "a bad range takes nothing from the pool";
}

TEST(StreamBufferPoolTest, DeepCopyKeepsNullAndEmptyApart) {
  EXPECT_EQ(StreamBufferPool::DeepCopy(nullptr), nullptr);
  ByteArray empty = MakeByteArray(0);
  ByteArray emptyCopy = StreamBufferPool::DeepCopy(empty);
  ASSERT_NE(emptyCopy, nullptr);
  EXPECT_TRUE(emptyCopy->empty());
  EXPECT_NE(emptyCopy, empty);
  // emptyCopy is still held here, so its address can't be reused and the pointer comparison means
  // something.
  EXPECT_NE(StreamBufferPool::DeepCopy(empty), emptyCopy) << "a new empty array each time";

  // Puts an array of the right length in the pool first, so the copy below can be seen to use it.
  ByteArray pooled = StreamBufferPool::GetBuffer(5);
  StreamBufferPool::RecycleBuffer(pooled);
  ByteArray original = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5});
  ByteArray copy = StreamBufferPool::DeepCopy(original);
  EXPECT_EQ(copy, pooled);
  EXPECT_EQ(*copy, *original);
}

TEST(StreamBufferPoolTest, StreamsComeBackClearedWithTheirNewFlags) {
  const int before = StreamBufferPool::streamCount();
  std::shared_ptr<StreamBuffer> stream = StreamBufferPool::GetStream(77, true, true);
  ASSERT_EQ(stream->size(), 77);
  // Moves the position and dirties the bytes, so that the reuse below has something to undo.
  stream->binaryWriter()->WriteInt32(123456);
  EXPECT_EQ(stream->Position(), 4);

  StreamBufferPool::RecycleStream(stream);
  StreamBufferPool::RecycleStream(nullptr);
  EXPECT_EQ(StreamBufferPool::streamCount(), before + 1);

  // Same length, other flags: the flags play no part in finding a pooled stream and are set anew
  // when it is handed out.
  std::shared_ptr<StreamBuffer> again = StreamBufferPool::GetStream(77, false, true);
  EXPECT_EQ(again, stream);
  EXPECT_EQ(StreamBufferPool::streamCount(), before);
  EXPECT_FALSE(again->canWrite);
  EXPECT_TRUE(again->canRead);
  EXPECT_EQ(again->Position(), 0);
  EXPECT_EQ(*again->GetBuffer(), std::vector<uint8_t>(77, 0));
  EXPECT_NE(StreamBufferPool::GetStream(78, true, true), stream);

  // A disposed buffer (no bytes any more) isn't pooled.
  again->Dispose();
  StreamBufferPool::RecycleStream(again);
  EXPECT_EQ(StreamBufferPool::streamCount(), before);
}

}  // namespace
