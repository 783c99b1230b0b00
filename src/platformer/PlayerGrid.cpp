#include "src/platformer/PlayerGrid.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PlayerGrid>("", "PlayerGrid").Base<Behaviour>();
}
