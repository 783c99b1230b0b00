#pragma once
// IMessageQueue: a locked queue of received packets between the receive
// thread and the main thread. Dispose() pools the queued payload arrays on
// its first call only; the queue stays usable afterwards.
#include <utility>
#include <vector>

#include "src/net/Message.h"

namespace Networks {

class IMessageQueue {
 public:
  virtual ~IMessageQueue() = default;
  virtual void Add(Message item) = 0;
  // Appends every item, in order, under one lock, and empties `items`.
  virtual void AddRange(std::vector<Message>& items) {
    for (Message& m : items) Add(std::move(m));
    items.clear();
  }
  // Appends every queued message to `list`, in order, and empties the queue.
  virtual void MoveTo(std::vector<Message>& list) = 0;
  virtual bool Empty() = 0;
  virtual void Dispose() = 0;
};

}  // namespace Networks
