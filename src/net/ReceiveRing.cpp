/*
 * Gives the receive thread room to read into and cuts whole frames out of it without copying their
 * payloads. After Begin, Space and Commit alternate: read into the one's room, then report the
 * byte count to the other. A chunk has one hold for being current and one for each view cut from
 * it, and is reused only when none is left.
 */
#include "src/net/ReceiveRing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "src/net/Message.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

namespace {

constexpr int kRingHeader = 6;
constexpr int kRingEmptyPacketId = 20001;
// A chunk with less room than this left (and bytes to move) is left for a fresh one.
constexpr int kRingMinRoom = 16 * 1024;

}  // namespace

ReceiveRing::~ReceiveRing() {
  for (auto& c : chunks_) CustomDataStruct::StreamBufferPool::RecycleStream(c->buffer);
}

ReceiveChunk* ReceiveRing::Acquire() {
  for (auto& c : chunks_)
    if (c.get() != current_ && c->holds.load(std::memory_order_acquire) == 0) {
      c->holds.store(1, std::memory_order_relaxed);
      return c.get();
    }
  auto chunk = std::make_unique<ReceiveChunk>();
  chunk->buffer = CustomDataStruct::StreamBufferPool::GetStream(size_, false, true);
  chunk->data = chunk->buffer->GetBuffer()->data();
  chunk->holds.store(1, std::memory_order_relaxed);
  chunks_.push_back(std::move(chunk));
  return chunks_.back().get();
}

void ReceiveRing::Begin() {
  End();
  current_ = Acquire();
  start_ = fill_ = 0;
}

void ReceiveRing::End() {
  if (current_) current_->Release(1);
  current_ = nullptr;
  start_ = fill_ = 0;
}

void ReceiveRing::MoveToFreshChunk() {
  ReceiveChunk* next = Acquire();
  const int rest = fill_ - start_;
  // The unfinished frame moves to the front, so it ends up in one piece. Views already cut stay in
  // the old chunk, kept by their own holds.
  if (rest > 0) std::memcpy(next->data, current_->data + start_, static_cast<size_t>(rest));
  current_->Release(1);
  current_ = next;
  start_ = 0;
  fill_ = rest;
}

uint8_t* ReceiveRing::Space(int* length) {
  if (start_ == fill_ && start_ > 0 && current_->holds.load(std::memory_order_acquire) == 1) {
    // Everything cut from this chunk is delivered: read from its front again.
    start_ = fill_ = 0;
  } else if (start_ > 0 && size_ - fill_ < std::min(kRingMinRoom, std::max(1, size_ / 4))) {
    // With size_ 8000 this happens below 2000 free bytes; from 65536 up the limit stays at 16384.
    MoveToFreshChunk();
  }
  *length = size_ - fill_;
  return current_->data + fill_;
}

int ReceiveRing::Commit(int count, std::vector<Message>& out) {
  fill_ += count;
  const uint8_t* data = current_->data;
  int position = start_;
  int cut = 0;
  int views = 0;
  const size_t first = out.size();
  try {
    while (fill_ - position >= kRingHeader) {
      // For example, the bytes 4E 21 00 0A give id 20001 and length 10, so the frame ends 16 bytes
      // after position.
      const int msgId = data[position] << 8 | data[position + 1];
      const int msgLen = data[position + 2] << 8 | data[position + 3];
      const int end = position + kRingHeader + msgLen;
      if (end > fill_) break;
      if (msgLen > 0) {
        out.emplace_back(msgId, msgLen, data + position + kRingHeader, current_);
        ++views;
      } else if (msgId == kRingEmptyPacketId) {
        out.emplace_back(kRingEmptyPacketId, 0, nullptr);
      }
      position = end;
      ++cut;
    }
  } catch (...) {
    // Nothing is handed on: the bytes stay buffered for the next attempt.
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    throw;
  }
  // Added before the caller can queue the views, so no delivery can release a hold not yet
  // counted.
  if (views > 0) current_->holds.fetch_add(views, std::memory_order_relaxed);
  start_ = position;
  return cut;
}

}  // namespace Networks
