#pragma once
// UiKitGenConfig: the UI toolkit types the scripts use (events and dispatch,
// display objects and stage, controllers, every widget, packages, windows,
// the object pool, relations, timers, tweens, tree nodes) and the 2D texture.
// Recorded as data, like ExampleGenConfig; script paths.
#include <string>
#include <vector>

class UiKitGenConfig {
 public:
  UiKitGenConfig() = delete;

  static const std::vector<std::string>& LuaCallHost();
};
