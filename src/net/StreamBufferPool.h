#pragma once
// StreamBufferPool: process-wide pools of idle StreamBuffers and byte arrays,
// each kept in a first-in first-out queue per exact length (nothing is
// rounded). All operations are safe from any thread; streams and arrays have
// a lock each, never held together.
//
//  - GetStream / GetBuffer: a pooled item of exactly that length, else a new
//    one; sizes below 1 fail with std::invalid_argument("expectedSize must > 0!").
//  - RecycleStream: zeroes the buffer, moves its stream to 0 and pools it
//    (no limit). RecycleBuffer: zeroes the array and pools it while
//    bufferCount is at most BUFFER_POOL_SIZE (so up to 501 arrays are kept);
//    beyond that the array is dropped. Null and empty items are ignored.
//  - The copying forms take a pooled array of the needed length and copy
//    into it; DeepCopy of null is null and of an empty array a new empty one.
//
// Whoever recycles an item gives it up: the pool zeroes it and hands it out
// again. Recycle each item once.
#include <cstddef>
#include <memory>
#include <vector>

#include "src/net/ByteArray.h"
#include "src/net/StreamBuffer.h"

namespace CustomDataStruct {

class StreamBufferPool {
 public:
  static constexpr int BUFFER_POOL_SIZE = 500;

  static std::shared_ptr<StreamBuffer> GetStream(int expectedSize, bool canWrite, bool canRead);
  static void RecycleStream(const std::shared_ptr<StreamBuffer>& stream);

  static ByteArray GetBuffer(int expectedSize);
  // A pooled copy of the whole buffer.
  static ByteArray GetBuffer(const StreamBuffer& streamBuffer);
  // A pooled array of `length` bytes copied from `start`; a range outside the
  // buffer fails with std::out_of_range and takes nothing from the pool.
  static ByteArray GetBuffer(const StreamBuffer& streamBuffer, int start, int length);
  static ByteArray DeepCopy(const ByteArray& bytes);
  static void RecycleBuffer(const ByteArray& buffer);

  // Batch forms for the network client's hot path, one lock for all:
  // out[i] := GetBuffer(lengths[i]) (all lengths are checked first), and
  // RecycleBuffer of each array in order, after which `buffers` is emptied.
  static void GetBuffers(const int* lengths, size_t count, ByteArray* out);
  static void RecycleBuffers(std::vector<ByteArray>& buffers);

  // Idle streams and arrays pooled, over all lengths.
  static int streamCount();
  static int bufferCount();

  StreamBufferPool() = delete;
};

}  // namespace CustomDataStruct
