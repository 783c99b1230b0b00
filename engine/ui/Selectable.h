#pragma once
// Selectable: the base of controls that take input (`engine.Selectable` for
// scripts): an interactable switch and the graphic that shows the control.
// IsInteractable is false when the switch is off, the control is not active
// and enabled, or a canvas group above refuses interaction.
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Selectable : public Behaviour {
 public:
  bool interactable() const { return interactable_; }
  void set_interactable(bool v) { interactable_ = v; }
  Graphic* targetGraphic() const { return targetGraphic_.get(); }
  void set_targetGraphic(Graphic* g) { targetGraphic_ = g; }
  bool IsInteractable() const;

 protected:
  Selectable() = default;

 private:
  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
};

}  // namespace engine
