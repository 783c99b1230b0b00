/*
 * Runs an action after a delay by starting one independent routine per call, so several can wait
 * at once.
 */
#include "src/core/DelayInvokeBehaviour.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"

void DelayInvokeBehaviour::DelayInvoke(float delay, std::function<void()> action) {
  StartCoroutine(EnumeratorCall(delay, std::move(action)));
}

// Parameters are taken by value so the coroutine frame owns them; references could dangle once
// DelayInvoke returns during the wait.
engine::Routine DelayInvokeBehaviour::EnumeratorCall(float delay, std::function<void()> action) {
  co_await engine::WaitForSeconds(delay);
  if (action) action();
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<DelayInvokeBehaviour>("", "DelayInvokeBehaviour")
      .Base<Behaviour>()
      .Method("DelayInvoke", &DelayInvokeBehaviour::DelayInvoke, {"delay", "action"});
}
