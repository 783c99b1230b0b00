/*
 * Asks the current world for its TextContext service and falls back to a function-local static.
 */
#include "engine/text/TextContext.h"

#include "engine/world/World.h"

namespace engine {

TextContext& TextContext::Current() {
  if (World* world = World::Current()) return world->Service<TextContext>();
  static TextContext detached;
  return detached;
}

}  // namespace engine
