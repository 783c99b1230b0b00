#include "src/net/SendMessageQueue.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using CustomDataStruct::ByteArray;
  using Networks::SendMessageQueue;
  ClassBuilder<SendMessageQueue>("Networks", "SendMessageQueue")
      .Constructor<int>({"capacity"})
      .Method("Add", [](SendMessageQueue& q, ByteArray item) { q.Add(std::move(item)); }, {"item"})
      .Method("MoveTo", [](SendMessageQueue& q, std::vector<ByteArray>& list) { q.MoveTo(list); }, {"list"})
      .Method("Empty", [](SendMessageQueue& q) { return q.Empty(); })
      .Method("Dispose", [](SendMessageQueue& q) { q.Dispose(); });
}
