#pragma once
// ILockedQueue / LockedQueue: the locked hand-over list between a worker
// thread and the main thread, shared by the receive queue (packets) and the
// send queue (outgoing frames). Every operation takes mMutex, Empty included.
//
// The list keeps its capacity, and both hand-overs swap whole lists when the
// receiving side is empty (the usual case), so items aren't moved one by one
// and the lists trade capacities: a steady flow allocates nothing once all
// have grown.
//
// Dispose() gives back the queued byte arrays and packet payloads on its first call only; the queue
// stays usable afterwards. It takes the buffer pool's array lock while holding
// mMutex (never the reverse).
#include <mutex>
#include <utility>
#include <vector>

#include "src/net/ByteArray.h"
#include "src/net/Message.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

// Gives back what a discarded item holds: an array to the pool, a packet's payload.
inline void ReleaseQueued(CustomDataStruct::ByteArray& bytes) { CustomDataStruct::StreamBufferPool::RecycleBuffer(bytes); }
inline void ReleaseQueued(Message& message) { message.Release(); }

template <typename Item>
class ILockedQueue {
 public:
  virtual ~ILockedQueue() = default;
  virtual void Add(Item item) = 0;
  // Appends every item, in order, under one lock, and empties `items`.
  virtual void AddRange(std::vector<Item>& items) = 0;
  // Appends every queued item to `list`, in order, and empties the queue.
  virtual void MoveTo(std::vector<Item>& list) = 0;
  virtual bool Empty() = 0;
  virtual void Dispose() = 0;
};

// `Interface` is the ILockedQueue<Item> that the queue implements.
template <typename Item, typename Interface>
class LockedQueue : public Interface {
 public:
  explicit LockedQueue(int capacity) { mMessageList.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0); }

  void Add(Item item) override {
    std::lock_guard<std::mutex> lock(mMutex);
    mMessageList.push_back(std::move(item));
  }

  void AddRange(std::vector<Item>& items) override {
    if (items.empty()) return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMessageList.empty()) {
      mMessageList.swap(items);
    } else {
      for (Item& item : items) mMessageList.push_back(std::move(item));
    }
    items.clear();
  }

  void MoveTo(std::vector<Item>& list) override {
    std::lock_guard<std::mutex> lock(mMutex);
    if (list.empty()) {
      list.swap(mMessageList);
    } else {
      for (Item& item : mMessageList) list.push_back(std::move(item));
    }
    mMessageList.clear();
  }

  bool Empty() override {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMessageList.empty();
  }

  void Dispose() override {
    std::lock_guard<std::mutex> lock(mMutex);
    if (disposedValue) return;
    for (Item& item : mMessageList) ReleaseQueued(item);
    mMessageList.clear();
    disposedValue = true;
  }

 private:
  std::mutex mMutex;
  std::vector<Item> mMessageList;
  bool disposedValue = false;  // guarded by mMutex
};

}  // namespace Networks
