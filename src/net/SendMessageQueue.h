#pragma once
// SendMessageQueue: ISendMessageQueue under one mutex. The list keeps its
// capacity, so a steady flow of frames allocates nothing once it has grown.
// Dispose takes the buffer pool's array lock while holding mMutex.
#include <mutex>
#include <vector>

#include "src/net/ISendMessageQueue.h"

namespace Networks {

class SendMessageQueue : public ISendMessageQueue {
 public:
  explicit SendMessageQueue(int capacity);

  void Add(CustomDataStruct::ByteArray item) override;
  void MoveTo(std::vector<CustomDataStruct::ByteArray>& list) override;
  bool Empty() override;
  void Dispose() override;

 private:
  std::mutex mMutex;
  std::vector<CustomDataStruct::ByteArray> mMessageList;
  bool disposedValue = false;  // guarded by mMutex
};

}  // namespace Networks
