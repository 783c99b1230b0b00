#pragma once
// MessageQueue: IMessageQueue under one mutex; the receive thread adds each
// read's packets at once (AddRange) and the main thread takes them all once a
// frame (MoveTo). Dispose pools the payload arrays (see LockedQueue.h).
#include "src/net/IMessageQueue.h"
#include "src/net/LockedQueue.h"

namespace Networks {

class MessageQueue : public LockedQueue<Message, IMessageQueue> {
 public:
  using LockedQueue::LockedQueue;
};

}  // namespace Networks
