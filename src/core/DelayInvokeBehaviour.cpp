#include "src/core/DelayInvokeBehaviour.h"

#include <utility>

void DelayInvokeBehaviour::DelayInvoke(float delay, std::function<void()> action) {
  StartCoroutine(EnumeratorCall(delay, std::move(action)));
}

engine::Routine DelayInvokeBehaviour::EnumeratorCall(float delay, std::function<void()> action) {
  co_await engine::WaitForSeconds(delay);
  if (action) action();
}
