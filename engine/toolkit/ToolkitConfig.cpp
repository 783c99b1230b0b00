/*
 * Keeps the toolkit's settings as a service of the current world, with a static fallback for calls
 * made without one.
 */
#include "engine/toolkit/ToolkitConfig.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

ToolkitConfig::State& ToolkitConfig::Current() {
  static State detached;  // used only while no world exists
  World* w = World::Current();
  return w ? w->Service<State>() : detached;
}

// Returns a reference into the current state, so a later set changes what it shows; the script
// getter returns a copy instead.
const std::string& ToolkitConfig::loaderErrorSign() { return Current().loaderErrorSign; }
void ToolkitConfig::SetLoaderErrorSign(std::string url) { Current().loaderErrorSign = std::move(url); }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ToolkitConfig>("engine", "ToolkitConfig")
      .Static()
      .StaticProperty("loaderErrorSign", [] { return ToolkitConfig::loaderErrorSign(); },
                      [](const std::string& url) { ToolkitConfig::SetLoaderErrorSign(url); });
}
