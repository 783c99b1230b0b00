/*
 * Registers the component for scripts with only its Behaviour base.
 */
#include "src/core/GameHelp.h"

#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GameHelp>("", "GameHelp").Base<Behaviour>();
}
