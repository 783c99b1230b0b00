#include "src/platformer/LandState.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<LandState>("", "LandState")
      .Member("ARISING", LandState::ARISING)
      .Member("FALLING", LandState::FALLING)
      .Member("GROUNDED", LandState::GROUNDED)
      .Member("LADDERING", LandState::LADDERING);
}
