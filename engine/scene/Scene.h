#pragma once
// Scene: the name and build index of a loaded scene (a value; `engine.Scene`
// for scripts). A default Scene (index -1) is "no scene".
#include <string>

namespace engine {

struct Scene {
  std::string name;
  int buildIndex = -1;
  bool IsValid() const { return buildIndex >= 0; }
};

}  // namespace engine
