/*
 * Gives packet payloads back to where they came from, and copies those that a handler wants to
 * keep.
 */
#include "src/net/Message.h"

#include <cstring>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/net/ReceiveRing.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

Message::Message(int id, int len, CustomDataStruct::ByteArray payload)
    : msgId(id), msgLen(len), bytes(std::move(payload)) {}

// Handles either kind of payload and clears the pointers, so a second call releases nothing.
void Message::Release() {
  // Drops one hold; DeliverPackets drops several at once for messages that share a chunk.
  if (chunk) chunk->Release(1);
  chunk = nullptr;
  data = nullptr;
  if (bytes) CustomDataStruct::StreamBufferPool::RecycleBuffer(bytes);
  bytes = nullptr;
}

}  // namespace Networks

namespace CustomDataStruct {

ByteArray PacketBytes::Keep() const {
  if (!data_) return nullptr;
  // A new empty array rather than a pooled one, which keeps an empty payload distinct from null.
  if (size_ == 0) return MakeByteArray(0);
  ByteArray copy = StreamBufferPool::GetBuffer(static_cast<int>(size_));
  std::memcpy(copy->data(), data_, size_);
  return copy;
}

}  // namespace CustomDataStruct

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Networks::Message;
  ClassBuilder<Message>("Networks", "Message")
      .Constructor<int, int, CustomDataStruct::ByteArray>({"msgId", "msgLen", "bytes"})
      .Field("msgId", &Message::msgId)
      .Field("msgLen", &Message::msgLen)
      .Field("bytes", &Message::bytes);
}
