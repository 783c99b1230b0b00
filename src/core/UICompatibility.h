#pragma once
// UICompatibility: a launch-scene component meant to be bound to a control;
// SetCompatibility switches the touch-gesture service's UI-compatibility
// mode. Nothing in the shell calls it.
#include "engine/scene/Behaviour.h"

class UICompatibility : public engine::Behaviour {
 public:
  void SetCompatibility(bool value);
};
