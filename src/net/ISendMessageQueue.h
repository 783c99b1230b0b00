#pragma once
// ISendMessageQueue: the locked queue of outgoing frames between the caller
// of SendMessage and the send thread (see LockedQueue.h).
#include "src/net/ByteArray.h"
#include "src/net/LockedQueue.h"

namespace Networks {

class ISendMessageQueue : public ILockedQueue<CustomDataStruct::ByteArray> {};

}  // namespace Networks
