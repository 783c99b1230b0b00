/*
 * Gives scripts a few operations on a button and registers them as methods of Button. Each one
 * passes the button through LiveButton first, so null and destroyed buttons are skipped in the
 * same way.
 */
#include "src/ui/UIButtonEx.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "src/ui/GameObjectEx.h"

namespace {
// Null has to be tested before IsDestroyed, which is called on the button itself.
engine::Button* LiveButton(engine::Button* b) { return b && !b->IsDestroyed() ? b : nullptr; }
}  // namespace

void UIButtonEx::AddButtonListener(engine::Button* button, std::function<void()> call) {
  if (LiveButton(button)) button->onClick().AddListener(std::move(call));
}

void UIButtonEx::RemoveButtonAllListener(engine::Button* button) {
  if (!LiveButton(button)) return;
  button->onClick().RemoveAllListeners();
  // Must follow the removal: invoked earlier, the listeners added at run time would run once more.
  button->onClick().Invoke();
}

void UIButtonEx::SetVisible(engine::Button* button, bool visible) {
  if (LiveButton(button)) GameObjectEx::SetVisible(button->gameObject(), visible);
}

// Script description; scripts call these as methods of buttons.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UIButtonEx>("", "UIButtonEx")
      .Static()
      .Method("AddButtonListener", &UIButtonEx::AddButtonListener, {"button", "call"})
      .Method("RemoveButtonAllListener", &UIButtonEx::RemoveButtonAllListener, {"button"})
      .Method("SetVisible", &UIButtonEx::SetVisible, {"button", "visible"})
      .Extends<Button>({"AddButtonListener", "RemoveButtonAllListener", "SetVisible"});
}
