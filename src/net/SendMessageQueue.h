#pragma once
// SendMessageQueue: ISendMessageQueue under one mutex; SendMessage adds one
// frame at a time and the send thread takes them all at each wake-up
// (MoveTo). Dispose pools the queued arrays (see LockedQueue.h).
#include "src/net/ISendMessageQueue.h"
#include "src/net/LockedQueue.h"

namespace Networks {

class SendMessageQueue : public LockedQueue<CustomDataStruct::ByteArray, ISendMessageQueue> {
 public:
  using LockedQueue::LockedQueue;
};

}  // namespace Networks
