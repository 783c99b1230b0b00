#pragma once
// AudioListener: where the world is heard from (`engine.AudioListener` for
// scripts). The first enabled listener on an active object, in hierarchy
// order, is the one positional sounds fall off towards.
#include "engine/scene/Behaviour.h"

namespace engine {

class World;

class AudioListener : public Behaviour {
 public:
  // The listener of `world` (the current world when null), or null.
  static AudioListener* Active(const World* world = nullptr);
};

}  // namespace engine
