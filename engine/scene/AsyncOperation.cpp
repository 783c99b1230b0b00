/*
 * Keeps the progress and completion callbacks of an operation that its runner drives; callbacks
 * run on Complete, or at once when added afterwards.
 */
#include "engine/scene/AsyncOperation.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
  if (!fn) return;
  if (done_)
    InvokeGuarded("AsyncOperation completed", nullptr, [&] { fn(*this); });
  else
    completed_.push_back(std::move(fn));
}

void AsyncOperation::SetProgress(float progress) {
  // The negated > refuses NaN too. After 0.6, a report of 0.4 is ignored and 1.7 becomes 1.
  if (done_ || !(progress > progress_)) return;
  progress_ = std::min(progress, 1.0f);
}

void AsyncOperation::Complete() {
  if (done_) return;
  progress_ = 1;
  // Set before the callbacks run, so one added from inside a callback runs at once and a repeated
  // Complete returns.
  done_ = true;
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& fn : callbacks) InvokeGuarded("AsyncOperation completed", nullptr, [&] { fn(*this); });
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AsyncOperation>("engine", "AsyncOperation")
      .Property("isDone", &AsyncOperation::isDone)
      .Property("progress", &AsyncOperation::progress);
}
