#pragma once
// UIButtonEx: button helpers for scripts (button:AddButtonListener(f)).
// A missing button does nothing.
#include <functional>

namespace engine {
class Button;
}

class UIButtonEx {
 public:
  static void AddButtonListener(engine::Button* button, std::function<void()> call);
  // Removes every listener added at run time, then clicks once, so the
  // listeners set in the content file run.
  static void RemoveButtonAllListener(engine::Button* button);
  static void SetVisible(engine::Button* button, bool visible);
};
