/*
 * Keeps one UI-compatibility flag per world and exposes it to scripts as a static property whose
 * getter and setter both go through Current().
 */
#include "engine/input/GestureService.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

GestureService::State& GestureService::Current() {
  // A flag set without a world stays in this object; Current() does not copy it into a world.
  static State detached;  // used only while no world exists
  World* w = World::Current();
  return w ? w->Service<State>() : detached;
}

bool GestureService::uiCompatibility() { return Current().uiCompatibility; }
void GestureService::SetUICompatibility(bool on) { Current().uiCompatibility = on; }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GestureService>("engine", "GestureService")
      .Static()
      .StaticProperty("uiCompatibility", &GestureService::uiCompatibility, &GestureService::SetUICompatibility);
}
