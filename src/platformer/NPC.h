#pragma once
// NPC: data of a non-player character, set by the level's author and read
// by the scripts (what `Id` and `param` mean is theirs to decide).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

class NPC : public engine::Behaviour {
 public:
  int32_t Id = 0;
  std::vector<std::string> param;
};
