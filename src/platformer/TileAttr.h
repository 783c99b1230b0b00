#pragma once
// TileAttr: the authoring record of one tile (see GridAttr.h).
#include <cstdint>

#include "engine/scene/Behaviour.h"

class TileAttr : public engine::Behaviour {
 public:
  int16_t m = 0;
  int16_t n = 0;
  int16_t flag = 0;
  int16_t startFlag = 0;
};
