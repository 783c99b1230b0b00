#pragma once
// Message: one received packet. Its msgLen payload bytes are either a view
// into the receive ring's chunk that holds them (`data`, `chunk`: what the
// receive thread makes, see ReceiveRing) or a pooled array (`bytes`); both
// are null for the empty keep-alive packet (id 20001, length 0). Whoever
// takes a message out of its queue releases it (Release) once done.
#include "src/net/ByteArray.h"
#include "src/net/PacketBytes.h"

namespace Networks {

struct ReceiveChunk;

class Message {
 public:
  Message() = default;
  Message(int msgId, int msgLen, CustomDataStruct::ByteArray bytes);
  Message(int id, int len, const uint8_t* view, ReceiveChunk* from) : msgId(id), msgLen(len), data(view), chunk(from) {}

  int msgId = 0;   // an unsigned 16-bit value
  int msgLen = 0;  // payload length
  CustomDataStruct::ByteArray bytes;
  const uint8_t* data = nullptr;
  ReceiveChunk* chunk = nullptr;

  // The payload, wherever it lies.
  CustomDataStruct::PacketBytes payload() const {
    if (data) return CustomDataStruct::PacketBytes(data, static_cast<size_t>(msgLen));
    return CustomDataStruct::PacketBytes(bytes);
  }
  // Gives the payload back: the chunk's hold, or the array to the pool.
  void Release();
};

}  // namespace Networks
