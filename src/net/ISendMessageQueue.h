#pragma once
// ISendMessageQueue: a locked queue of outgoing frames between the caller of
// SendMessage and the send thread. Dispose() pools the queued arrays on its
// first call only; the queue stays usable afterwards.
#include <vector>

#include "src/net/ByteArray.h"

namespace Networks {

class ISendMessageQueue {
 public:
  virtual ~ISendMessageQueue() = default;
  virtual void Add(CustomDataStruct::ByteArray item) = 0;
  // Appends every queued array to `list`, in order, and empties the queue.
  virtual void MoveTo(std::vector<CustomDataStruct::ByteArray>& list) = 0;
  virtual bool Empty() = 0;
  virtual void Dispose() = 0;
};

}  // namespace Networks
