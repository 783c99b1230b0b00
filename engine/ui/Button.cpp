/*
 * Turns pointer events and direct calls into runs of the click event. Both ways end in Press,
 * which holds the active and interactable checks, so the click handler only filters the mouse
 * button. The press handler makes the same checks itself, because it changes the selection and
 * never goes through Press.
 */
#include "engine/ui/Button.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/EventSystem.h"

namespace engine {

void Button::Press() {
  // Tested when the click arrives, so a button switched off between press and release does not
  // fire.
  if (!isActiveAndEnabled() || !interactable_) return;
  // Held across the call: a listener may destroy the button.
  std::shared_ptr<ButtonClickedEvent> event = onClick_;
  event->Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  Press();
}

void Button::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !interactable_) return;
  if (EventSystem* events = EventSystem::current()) events->SetSelectedGameObject(gameObject());
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Button>("engine", "Button")
      .Base<Behaviour>()
      .Property("onClick", [](const Button& b) { return b.onClickShared(); })
      .Property("interactable", &Button::interactable, &Button::set_interactable)
      // The content file's calls (see ButtonClickedEvent).
      .Property("onClickCalls", [](const Button& b) { return b.onClickShared()->persistentCalls(); },
                [](Button& b, std::vector<PersistentCall> calls) { b.onClick().set_persistentCalls(std::move(calls)); })
      .Method("Press", &Button::Press)
      .Method("OnPointerClick", [](Button& b, const PointerEventData& data) {
                // The handler takes a reference it may change, so it gets a copy and the caller's
                // data stays as it was.
                PointerEventData copy = data;
                b.OnPointerClick(copy);
              },
              {"eventData"});
}
