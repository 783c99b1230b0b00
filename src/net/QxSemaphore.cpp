/*
 * Keeps a count of free units behind one mutex and lets callers sleep on a condition variable
 * until their count is covered.
 */
#include "src/net/QxSemaphore.h"

#include "engine/reflect/ClassBuilder.h"

namespace Networks {

void QxSemaphore::WaitResource(int count) {
  std::unique_lock<std::mutex> lock(mResourceObj);
  mAvailable.wait(lock, [&] { return mResource >= count; });
  mResource -= count;
}

void QxSemaphore::ProduceResrouce(int count) {
  {
    std::lock_guard<std::mutex> lock(mResourceObj);
    mResource += count;
  }
  // Waiters may ask for different counts, so waking one alone could pick a thread that still can't
  // proceed.
  mAvailable.notify_all();
}

}  // namespace Networks

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Networks::QxSemaphore;
  ClassBuilder<QxSemaphore>("Networks", "QxSemaphore")
      .Constructor<>()
      .Method("WaitResource", &QxSemaphore::WaitResource, {Arg("count", 1)})
      .Method("ProduceResrouce", &QxSemaphore::ProduceResrouce, {Arg("count", 1)});
}
