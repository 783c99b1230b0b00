#include "src/net/MessageQueue.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

MessageQueue::MessageQueue(int capacity) { mMessageList.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0); }

void MessageQueue::Add(Message item) {
  std::lock_guard<std::mutex> lock(mMutex);
  mMessageList.push_back(std::move(item));
  mCount.store(mMessageList.size());
}

// Both hand-overs swap whole lists when the receiving side is empty (the
// usual case), so packets aren't moved one by one; the lists trade their
// capacities and none is allocated once all have grown.
void MessageQueue::AddRange(std::vector<Message>& items) {
  if (items.empty()) return;
  std::lock_guard<std::mutex> lock(mMutex);
  if (mMessageList.empty()) {
    mMessageList.swap(items);
  } else {
    for (Message& m : items) mMessageList.push_back(std::move(m));
  }
  mCount.store(mMessageList.size());
  items.clear();
}

void MessageQueue::MoveTo(std::vector<Message>& list) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (list.empty()) {
    list.swap(mMessageList);
  } else {
    for (Message& m : mMessageList) list.push_back(std::move(m));
  }
  mMessageList.clear();
  mCount.store(0);
}

bool MessageQueue::Empty() { return mCount.load() == 0; }

void MessageQueue::Dispose() {
  std::lock_guard<std::mutex> lock(mMutex);
  if (disposedValue) return;
  for (Message& m : mMessageList) CustomDataStruct::StreamBufferPool::RecycleBuffer(m.bytes);
  mMessageList.clear();
  mCount.store(0);
  disposedValue = true;
}

}  // namespace Networks

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Networks::MessageQueue;
  ClassBuilder<MessageQueue>("Networks", "MessageQueue")
      .Constructor<int>({"capacity"})
      .Method("Add", &MessageQueue::Add, {"item"})
      .Method("MoveTo", &MessageQueue::MoveTo, {"list"})
      .Method("Empty", &MessageQueue::Empty)
      .Method("Dispose", &MessageQueue::Dispose);
}
