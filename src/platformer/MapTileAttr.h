#pragma once
// MapTileAttr: one cell of the tile map: its column `m`, row `n` and flag (a
// MapManager::BLOCK value). Cells of a loaded map belong to the map's grid
// (scripts hold them through shared pointers that keep the grid alive);
// GetNextCorrectGrid hands out cells of its own.
#include <cstdint>

class MapTileAttr {
 public:
  int16_t m = 0;
  int16_t n = 0;
  int16_t flag = 0;

  // True exactly for flat ground (HOR_BLOCK); slopes and walls are not.
  bool getBlocked() const;
};
