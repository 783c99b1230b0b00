#pragma once
// IMessageQueue: the locked queue of received packets between the receive
// thread and the main thread (see LockedQueue.h).
#include "src/net/LockedQueue.h"
#include "src/net/Message.h"

namespace Networks {

class IMessageQueue : public ILockedQueue<Message> {};

}  // namespace Networks
