#pragma once
// Button: a UI component that runs its onClick listeners when clicked, by a
// left-button pointer click from the event system or by Press(). A button
// that is not interactable, or not active and enabled, ignores both.
//
// It takes the pointer press itself (and becomes the current event system's
// selection), so a parent that handles presses can't keep its click.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "engine/ui/ButtonClickedEvent.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class Button : public Behaviour, public IPointerClickHandler, public IPointerDownHandler {
 public:
  ButtonClickedEvent& onClick() { return *onClick_; }
  // The same event, shared, for holders that may outlive the button (scripts).
  const std::shared_ptr<ButtonClickedEvent>& onClickShared() const { return onClick_; }

  bool interactable() const { return interactable_; }
  void set_interactable(bool v) { interactable_ = v; }

  void Press();
  void OnPointerClick(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;

 protected:
  // A destroyed button never clicks again, so its listeners go with it: they
  // often hold references back to the objects that own the button, and
  // keeping them would keep that whole cycle alive.
  void OnDestroy() override { onClick_->RemoveAllListeners(); }

 private:
  std::shared_ptr<ButtonClickedEvent> onClick_ = std::make_shared<ButtonClickedEvent>();
  bool interactable_ = true;
};

}  // namespace engine
