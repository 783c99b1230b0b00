#pragma once
// ParticleSprites: a particle system with the atlas and sprite names its
// particles are meant to take; choosing a sprite is not done yet, so
// SetSpriteByIndex has no effect.
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace engine {
class ParticleSystem;
}

class ParticleSprites : public engine::Behaviour {
 public:
  engine::ParticleSystem* particle = nullptr;
  std::string atlas;
  std::vector<std::string> sprites;

  void SetSpriteByIndex(int index);
};
