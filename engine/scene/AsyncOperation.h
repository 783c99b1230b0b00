#pragma once
// AsyncOperation: work that finishes in a later frame (an asynchronous scene
// load). Poll isDone and progress (0..1), or wait in a routine with
// `co_await op;` on the shared_ptr: MoveNext() is true while it runs.
//
// Ownership: shared; whoever runs the operation and whoever waits for it each
// hold a shared_ptr, so neither outlives the other's use.
#include <functional>
#include <vector>

namespace engine {

class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  // True while the operation runs (the routine wait protocol).
  bool MoveNext() const { return !done_; }

  // Runs `fn` when the operation completes (at once if it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> fn);

  // For the runner: progress moves forward only; Complete sets it to 1, marks
  // the operation done and runs the completion callbacks, once.
  void SetProgress(float progress);
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
