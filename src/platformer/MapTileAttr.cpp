/*
 * Answers whether a cell is flat ground by comparing its whole flag with HOR_BLOCK, and describes
 * the cell to scripts, which create new ones as shared pointers.
 */
#include "src/platformer/MapTileAttr.h"

#include "engine/reflect/ClassBuilder.h"
#include "src/platformer/MapManager.h"

bool MapTileAttr::getBlocked() const { return flag == static_cast<int16_t>(MapManager::BLOCK::HOR_BLOCK); }

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MapTileAttr>("", "MapTileAttr")
      .Constructor([] { return std::make_shared<MapTileAttr>(); })
      .Field("m", &MapTileAttr::m)
      .Field("n", &MapTileAttr::n)
      .Field("flag", &MapTileAttr::flag)
      .Method("getBlocked", &MapTileAttr::getBlocked);
}
