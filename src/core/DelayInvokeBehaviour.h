#pragma once
// DelayInvokeBehaviour: hosts the delayed calls of one scene object. Each
// call is a routine on this component, so destroying the component (or its
// object) or deactivating the object cancels the calls still waiting.
#include <functional>

#include "engine/routine/Routine.h"
#include "engine/scene/Behaviour.h"

class DelayInvokeBehaviour : public engine::Behaviour {
 public:
  DelayInvokeBehaviour() = default;

  // Waits `delay` seconds of scaled game time, then calls `action` if it is set.
  void DelayInvoke(float delay, std::function<void()> action);

 private:
  static engine::Routine EnumeratorCall(float delay, std::function<void()> action);
};
