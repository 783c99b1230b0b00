/*
 * Keeps idle streams and byte arrays in maps from exact length to a queue, with one mutex and one
 * running count for each kind. A request takes the oldest item of its length under the lock, or
 * makes a new one after the lock is released. Returned items are zeroed before they enter a queue,
 * so the slow work stays outside the lock and the next user sees no old bytes. The counts change
 * together with the queues under the same lock, so each equals the number of items in all queues
 * of its kind.
 */
#include "src/net/StreamBufferPool.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/reflect/ClassBuilder.h"

namespace CustomDataStruct {

namespace {

// A first-in first-out queue on a ring of slots: once it has grown to its
// working size, taking and returning items allocates nothing (a deque would
// allocate and free blocks as it walks).
template <typename T>
class Fifo {
 public:
  bool empty() const { return count_ == 0; }
  void push(T item) {
    // An empty ring has count and size both 0, so it grows here before the modulo below could
    // divide by zero.
    if (count_ == slots_.size()) Grow();
    // The tail wraps round: with 8 slots, head 6 and 3 items, the new one goes to slot (6 + 3) % 8
    // = 1.
    slots_[(head_ + count_) % slots_.size()] = std::move(item);
    ++count_;
  }
  // The queue must not be empty; callers test empty() under the same lock. Moving out of the slot
  // leaves a null pointer there, so the ring keeps no share in an item it has handed out.
  T pop() {
    T item = std::move(slots_[head_]);
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return item;
  }

 private:
  void Grow() {
    std::vector<T> bigger(std::max<size_t>(8, slots_.size() * 2));
    // Items are laid out in queue order from slot 0, which is why the head restarts at 0. A full
    // ring of 8 with head 6 moves slots 6, 7, 0 to 5 into slots 0 to 7 of 16.
    for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_.swap(bigger);
    head_ = 0;
  }
  std::vector<T> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

struct Pools {
  std::mutex streamLock;
  std::map<int, Fifo<std::shared_ptr<StreamBuffer>>> streamPool;
  int streamCount = 0;

  std::mutex bufferLock;
  std::map<size_t, Fifo<ByteArray>> bufferPool;
  int bufferCount = 0;
};

// Never destroyed: worker threads of clients that outlive static destruction
// may still hand arrays back.
Pools& State() {
  static Pools& pools = *new Pools;
  return pools;
}

void CheckSize(int expectedSize) {
  if (expectedSize < 1) throw std::invalid_argument("expectedSize must > 0!");
}

}  // namespace

std::shared_ptr<StreamBuffer> StreamBufferPool::GetStream(int expectedSize, bool canWrite, bool canRead) {
  CheckSize(expectedSize);
  Pools& p = State();
  std::shared_ptr<StreamBuffer> stream;
  {
    std::lock_guard<std::mutex> lock(p.streamLock);
    auto& queue = p.streamPool[expectedSize];
    if (!queue.empty()) {
      --p.streamCount;
      stream = queue.pop();
    }
  }
  if (stream) {
    // A pooled stream still carries the flags of its last user. It has at least one byte, so
    // SetOperate accepts any combination here.
    stream->SetOperate(canWrite, canRead);
    return stream;
  }
  return std::make_shared<StreamBuffer>(expectedSize, canWrite, canRead);
}

void StreamBufferPool::RecycleStream(const std::shared_ptr<StreamBuffer>& stream) {
  // A disposed stream has size 0 and is turned away here, before ResetStream could try to open a
  // stream over the missing array.
  if (!stream || stream->size() == 0) return;
  stream->ClearBuffer();
  stream->ResetStream();
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.streamLock);
  p.streamPool[stream->size()].push(stream);
  ++p.streamCount;
}

ByteArray StreamBufferPool::GetBuffer(int expectedSize) {
  CheckSize(expectedSize);
  Pools& p = State();
  {
    std::lock_guard<std::mutex> lock(p.bufferLock);
    auto& queue = p.bufferPool[static_cast<size_t>(expectedSize)];
    if (!queue.empty()) {
      --p.bufferCount;
      return queue.pop();
    }
  }
  return MakeByteArray(static_cast<size_t>(expectedSize));
}

ByteArray StreamBufferPool::GetBuffer(const StreamBuffer& streamBuffer) {
  return GetBuffer(streamBuffer, 0, streamBuffer.size());
}

ByteArray StreamBufferPool::GetBuffer(const StreamBuffer& streamBuffer, int start, int length) {
  const ByteArray& source = streamBuffer.GetBuffer();
  // Checked before the range, because a disposed buffer reports size 0 and a range of 0 to 0 would
  // otherwise pass.
  if (!source) throw std::logic_error("The stream buffer has been disposed");
  if (start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > source->size())
    throw std::out_of_range("Bytes " + std::to_string(start) + " to " + std::to_string(start + length) +
                            " lie outside a buffer of " + std::to_string(source->size()) + " bytes");
  // Taken only after the range has passed, so a failed call can't lose a pooled array. Length 0
  // passes the range check but is refused here by CheckSize.
  ByteArray out = GetBuffer(length);
  std::memcpy(out->data(), source->data() + start, static_cast<size_t>(length));
  return out;
}

ByteArray StreamBufferPool::DeepCopy(const ByteArray& bytes) {
  if (!bytes) return nullptr;
  // Empty arrays are made directly, since GetBuffer refuses a length of 0.
  if (bytes->empty()) return MakeByteArray(0);
  ByteArray out = GetBuffer(static_cast<int>(bytes->size()));
  std::memcpy(out->data(), bytes->data(), bytes->size());
  return out;
}

void StreamBufferPool::RecycleBuffer(const ByteArray& buffer) {
  if (!buffer || buffer->empty()) return;
  // Zeroed before it becomes visible in the pool, so the lock is held only for the queue.
  std::fill(buffer->begin(), buffer->end(), uint8_t{0});
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.bufferLock);
  // The limit counts arrays of all lengths together, so many idle arrays of one length can keep
  // another length out of the pool.
  if (p.bufferCount > BUFFER_POOL_SIZE) return;
  p.bufferPool[buffer->size()].push(buffer);
  ++p.bufferCount;
}

// The entries of `out` must be null on entry: the first pass leaves an entry alone when its queue
// is empty, and the second makes a new array only where it finds null.
void StreamBufferPool::GetBuffers(const int* lengths, size_t count, ByteArray* out) {
  for (size_t i = 0; i < count; ++i) CheckSize(lengths[i]);
  Pools& p = State();
  {
    std::lock_guard<std::mutex> lock(p.bufferLock);
    Fifo<ByteArray>* queue = nullptr;
    int queueLength = 0;
    for (size_t i = 0; i < count; ++i) {
      // The queue is looked up again only when the length changes: 64, 64, 128 takes two lookups.
      // The pointer stays good while other lengths are added, because std::map doesn't move its
      // elements.
      if (!queue || lengths[i] != queueLength) {
        queue = &p.bufferPool[static_cast<size_t>(lengths[i])];
        queueLength = lengths[i];
      }
      if (queue->empty()) continue;
      --p.bufferCount;
      out[i] = queue->pop();
    }
  }
  for (size_t i = 0; i < count; ++i)
    if (!out[i]) out[i] = MakeByteArray(static_cast<size_t>(lengths[i]));
}

void StreamBufferPool::RecycleBuffers(std::vector<ByteArray>& buffers) {
  // Every array is zeroed before the lock is taken, including those the limit may drop later.
  for (const ByteArray& b : buffers)
    if (b) std::fill(b->begin(), b->end(), uint8_t{0});
  Pools& p = State();
  {
    std::lock_guard<std::mutex> lock(p.bufferLock);
    Fifo<ByteArray>* queue = nullptr;
    size_t queueLength = 0;
    for (ByteArray& b : buffers) {
      if (!b || b->empty()) continue;
      if (p.bufferCount > BUFFER_POOL_SIZE) break;  // the rest are dropped below, outside the lock
      if (!queue || b->size() != queueLength) {
        queue = &p.bufferPool[b->size()];
        queueLength = b->size();
      }
      // The move leaves null in `buffers`, so the clear at the end lets go only of arrays that
      // weren't pooled. The length was read before this, while b still pointed to its array.
      queue->push(std::move(b));
      ++p.bufferCount;
    }
  }
  buffers.clear();
}

int StreamBufferPool::streamCount() {
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.streamLock);
  return p.streamCount;
}

int StreamBufferPool::bufferCount() {
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.bufferLock);
  return p.bufferCount;
}

}  // namespace CustomDataStruct

namespace {

// Scripts pass a shared pointer that may be null, while the pool takes a reference; null becomes
// an exception here before it is dereferenced.
const CustomDataStruct::StreamBuffer& Checked(const std::shared_ptr<CustomDataStruct::StreamBuffer>& stream) {
  if (!stream) throw std::invalid_argument("The stream buffer is null");
  return *stream;
}

}  // namespace

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using CustomDataStruct::ByteArray;
  using CustomDataStruct::StreamBuffer;
  using CustomDataStruct::StreamBufferPool;
  ClassBuilder<StreamBufferPool>("CustomDataStruct", "StreamBufferPool")
      .Static()
      .Constant("BUFFER_POOL_SIZE", StreamBufferPool::BUFFER_POOL_SIZE)
      .StaticProperty("streamCount", [] { return StreamBufferPool::streamCount(); })
      .StaticProperty("bufferCount", [] { return StreamBufferPool::bufferCount(); })
      .Method("GetStream", &StreamBufferPool::GetStream, {"expectedSize", "canWrite", "canRead"})
      .Method("RecycleStream", &StreamBufferPool::RecycleStream, {"stream"})
      .Method("GetBuffer", Overload<int>(&StreamBufferPool::GetBuffer), {"expectedSize"})
      .StaticMethod(
          "GetBuffer", [](const std::shared_ptr<StreamBuffer>& s) { return StreamBufferPool::GetBuffer(Checked(s)); },
          {"streamBuffer"})
      .StaticMethod(
          "GetBuffer",
          [](const std::shared_ptr<StreamBuffer>& s, int start, int length) {
            return StreamBufferPool::GetBuffer(Checked(s), start, length);
          },
          {"streamBuffer", "start", "length"})
      .Method("DeepCopy", &StreamBufferPool::DeepCopy, {"bytes"})
      .Method("RecycleBuffer", &StreamBufferPool::RecycleBuffer, {"buffer"});
}
