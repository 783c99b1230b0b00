#pragma once
// ReceiveRing: the receive thread's buffers. Bytes are read into a chunk (a
// pooled StreamBuffer of the receive-buffer size) and frames are cut where
// they lie: a packet is a view into its chunk, not a copy. A chunk is held by
// the receive thread while it reads into it and by every packet cut from it
// that hasn't been delivered yet; once all let go it is free for the ring
// again. When the rest of a chunk gets short, the incomplete frame at its end
// (if any) moves to the front of a free chunk and reading goes on there, so
// the bytes of delivered-to-be packets are never moved or overwritten. After
// warm-up the ring has as many chunks as the main thread lags behind and
// allocates nothing.
//
// Threads: Begin, Space, Commit, End on the receive thread (one at a time);
// ReceiveChunk::Release on whichever thread delivered or discarded packets.
// The chunks' hold counts are atomics: a release happens after the last read
// of a packet's bytes, and a chunk is written again only after its count was
// seen at zero.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/net/StreamBuffer.h"

namespace Networks {

class Message;

struct ReceiveChunk {
  std::shared_ptr<CustomDataStruct::StreamBuffer> buffer;
  uint8_t* data = nullptr;
  std::atomic<int> holds{0};
  void Release(int count) { holds.fetch_sub(count, std::memory_order_acq_rel); }
};

class ReceiveRing {
 public:
  // `chunkSize` is the receive-buffer size: the longest frame it can take.
  explicit ReceiveRing(int chunkSize) : size_(chunkSize) {}
  // Hands the chunks back to the pool; no packet may still point into them.
  ~ReceiveRing();
  ReceiveRing(const ReceiveRing&) = delete;
  ReceiveRing& operator=(const ReceiveRing&) = delete;

  // Starts reading (empty); fails like the pool for a size below 1.
  void Begin();
  // Ends reading: the thread's hold on its chunk goes (buffered bytes are dropped).
  void End();
  // Where to read next and how many bytes fit. 0 when the buffered bytes
  // fill a whole chunk: a frame longer than the buffer, which never completes.
  uint8_t* Space(int* length);
  // `count` bytes arrived at Space(): cuts every complete frame into `out`
  // (packets with payload as views into the chunk; an empty 20001 as a null
  // packet; other empty frames skipped) and returns the frames cut, skipped
  // ones included. The packets hold the chunk until released.
  int Commit(int count, std::vector<Message>& out);
  // The bytes read but not yet cut (an incomplete frame).
  int buffered() const { return fill_ - start_; }
  const uint8_t* bufferedData() const { return current_ ? current_->data + start_ : nullptr; }
  int chunks() const { return static_cast<int>(chunks_.size()); }

 private:
  ReceiveChunk* Acquire();
  void MoveToFreshChunk();

  int size_;
  std::vector<std::unique_ptr<ReceiveChunk>> chunks_;
  ReceiveChunk* current_ = nullptr;
  int start_ = 0;  // first byte not cut yet
  int fill_ = 0;   // end of the bytes read
};

}  // namespace Networks
