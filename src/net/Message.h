#pragma once
// Message: one received packet. `bytes` holds exactly msgLen payload bytes
// from the buffer pool, or is null for the empty keep-alive packet (id 20001,
// length 0).
#include "src/net/ByteArray.h"

namespace Networks {

class Message {
 public:
  Message() = default;
  Message(int msgId, int msgLen, CustomDataStruct::ByteArray bytes);

  int msgId = 0;   // an unsigned 16-bit value
  int msgLen = 0;  // payload length
  CustomDataStruct::ByteArray bytes;
};

}  // namespace Networks
