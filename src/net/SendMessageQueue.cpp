#include "src/net/SendMessageQueue.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

SendMessageQueue::SendMessageQueue(int capacity) {
  mMessageList.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0);
}

void SendMessageQueue::Add(CustomDataStruct::ByteArray item) {
  std::lock_guard<std::mutex> lock(mMutex);
  mMessageList.push_back(std::move(item));
}

void SendMessageQueue::MoveTo(std::vector<CustomDataStruct::ByteArray>& list) {
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto& bytes : mMessageList) list.push_back(std::move(bytes));
  mMessageList.clear();
}

bool SendMessageQueue::Empty() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mMessageList.empty();
}

void SendMessageQueue::Dispose() {
  std::lock_guard<std::mutex> lock(mMutex);
  if (disposedValue) return;
  for (auto& bytes : mMessageList) CustomDataStruct::StreamBufferPool::RecycleBuffer(bytes);
  mMessageList.clear();
  disposedValue = true;
}

}  // namespace Networks

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Networks::SendMessageQueue;
  ClassBuilder<SendMessageQueue>("Networks", "SendMessageQueue")
      .Constructor<int>({"capacity"})
      .Method("Add", &SendMessageQueue::Add, {"item"})
      .Method("MoveTo", &SendMessageQueue::MoveTo, {"list"})
      .Method("Empty", &SendMessageQueue::Empty)
      .Method("Dispose", &SendMessageQueue::Dispose);
}
