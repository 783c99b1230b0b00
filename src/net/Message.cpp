#include "src/net/Message.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"

namespace Networks {

Message::Message(int id, int len, CustomDataStruct::ByteArray payload)
    : msgId(id), msgLen(len), bytes(std::move(payload)) {}

}  // namespace Networks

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
