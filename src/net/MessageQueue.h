#pragma once
// MessageQueue: IMessageQueue under one mutex. The list keeps its capacity,
// so a steady flow of packets allocates nothing once it has grown; the
// receive thread adds each read's packets at once (AddRange). Dispose
// takes the buffer pool's array lock while holding mMutex (never the reverse).
#include <atomic>
#include <mutex>
#include <vector>

#include "src/net/IMessageQueue.h"

namespace Networks {

class MessageQueue : public IMessageQueue {
 public:
  explicit MessageQueue(int capacity);

  void Add(Message item) override;
  void AddRange(std::vector<Message>& items) override;
  void MoveTo(std::vector<Message>& list) override;
  bool Empty() override;
  void Dispose() override;

 private:
  std::mutex mMutex;
  std::vector<Message> mMessageList;
  bool disposedValue = false;  // guarded by mMutex
  // The list's length, kept under mMutex, so Empty() (polled every frame)
  // doesn't contend with the receive thread for the lock.
  std::atomic<size_t> mCount{0};
};

}  // namespace Networks
