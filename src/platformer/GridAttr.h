#pragma once
// GridAttr, TileAttr, PlayerGrid: authoring components of a level's grid.
// They carry what the level's author set and do nothing (no code of the
// shell reads them); a level tool may turn them into a map attribute file.
#include <cstdint>
#include <vector>

#include "engine/scene/Behaviour.h"

class GridAttr : public engine::Behaviour {
 public:
  int32_t width = 0;
  int32_t height = 0;
  int32_t pWidth = 0;
  int32_t pHeight = 0;
  int32_t mapCode = 0;
  std::vector<std::vector<int32_t>> grid;
};
