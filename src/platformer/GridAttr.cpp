#include "src/platformer/GridAttr.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GridAttr>("", "GridAttr")
      .Base<Behaviour>()
      .Field("width", &GridAttr::width)
      .Field("height", &GridAttr::height)
      .Field("pWidth", &GridAttr::pWidth)
      .Field("pHeight", &GridAttr::pHeight)
      .Field("mapCode", &GridAttr::mapCode)
      .Field("grid", &GridAttr::grid);
}
