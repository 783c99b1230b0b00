#include "src/net/MessageQueue.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Networks::Message;
  using Networks::MessageQueue;
  ClassBuilder<MessageQueue>("Networks", "MessageQueue")
      .Constructor<int>({"capacity"})
      .Method("Add", [](MessageQueue& q, Message item) { q.Add(std::move(item)); }, {"item"})
      .Method("MoveTo", [](MessageQueue& q, std::vector<Message>& list) { q.MoveTo(list); }, {"list"})
      .Method("Empty", [](MessageQueue& q) { return q.Empty(); })
      .Method("Dispose", [](MessageQueue& q) { q.Dispose(); });
}
