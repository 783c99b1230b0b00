#include "src/platformer/TileAttr.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TileAttr>("", "TileAttr")
      .Base<Behaviour>()
      .Field("m", &TileAttr::m)
      .Field("n", &TileAttr::n)
      .Field("flag", &TileAttr::flag)
      .Field("startFlag", &TileAttr::startFlag);
}
