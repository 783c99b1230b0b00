#pragma once
// ToolkitConfig: settings of the UI toolkit for the current world (a fresh world
// starts with the defaults).
//  - loaderErrorSign: the package URL ("ui://Package/Item") of the sign a
//    loader shows in place of an image that failed to load; empty shows none.
#include <string>

namespace engine {

class ToolkitConfig {
 public:
  static const std::string& loaderErrorSign();
  static void SetLoaderErrorSign(std::string url);

  struct State {
    std::string loaderErrorSign;
  };
  // The state of the current world (a detached default without one).
  static State& Current();
};

}  // namespace engine
