#pragma once
// QxSemaphore: a counting semaphore. WaitResource blocks until `count` units
// are available and takes them; ProduceResrouce adds units and wakes the
// waiters. The count is tested and waited on under one lock, so units added
// in between are never missed.
#include <condition_variable>
#include <mutex>

namespace Networks {

class QxSemaphore {
 public:
  QxSemaphore() = default;

  void WaitResource(int count = 1);
  void ProduceResrouce(int count = 1);

 private:
  int mResource = 0;  // units available, guarded by mResourceObj
  std::mutex mResourceObj;
  std::condition_variable mAvailable;
};

}  // namespace Networks
