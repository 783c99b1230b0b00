#include "src/platformer/LadderState.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<LadderState>("", "LadderState")
      .Member("NONE", LadderState::NONE)
      .Member("UP_LADDER", LadderState::UP_LADDER)
      .Member("DOWN_LADDER", LadderState::DOWN_LADDER)
      .Member("BOTH_LADDER", LadderState::BOTH_LADDER)
      .Member("LADDERING", LadderState::LADDERING);
}
