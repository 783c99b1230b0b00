/*
 * Keeps the screen size as a service of a world and passes the sleep setting on to Application, so
 * that both classes read and write one value. The script form of SetResolution accepts a
 * fullscreen flag but uses only the two sizes.
 */
#include "engine/app/Screen.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

// A null world means the current one; the static fallback serves only when that is missing too.
ScreenState& Screen::StateOf(World* world) {
  static ScreenState detached;  // used only while no world exists
  if (!world) world = World::Current();
  return world ? world->Service<ScreenState>() : detached;
}

ScreenState& Screen::State() { return StateOf(nullptr); }

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetResolution(int width, int height) {
  // SetResolution(0, -5) stores 1 x 1.
  State().width = std::max(1, width);
  State().height = std::max(1, height);
}

int Screen::sleepTimeout() { return Application::sleepTimeout(); }
void Screen::SetSleepTimeout(int v) { Application::SetSleepTimeout(v); }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Screen>("engine", "Screen")
      .Static()
      .StaticProperty("width", &Screen::width)
      .StaticProperty("height", &Screen::height)
      .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::SetSleepTimeout)
      .StaticMethod("SetResolution", [](int width, int height, bool) { Screen::SetResolution(width, height); },
                    {"width", "height", Arg("fullscreen", false)});
}
