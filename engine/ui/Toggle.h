#pragma once
// Toggle: an on/off control (`engine.Toggle` for scripts). A left click
// flips isOn; setting isOn to a new value shows or hides `graphic` (the
// check mark) and calls onValueChanged with the new value.
// SetIsOnWithoutNotify changes it without the event.
#include <memory>

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  bool isOn() const { return isOn_; }
  void set_isOn(bool v);
  void SetIsOnWithoutNotify(bool v);
  Graphic* graphic() const { return graphic_.get(); }
  void set_graphic(Graphic* g);
  BoolEvent& onValueChanged() { return *onValueChanged_; }
  const std::shared_ptr<BoolEvent>& onValueChangedShared() const { return onValueChanged_; }

  void OnPointerClick(PointerEventData& eventData) override;

 protected:
  void OnEnable() override { ShowState(); }
  void OnDestroy() override { onValueChanged_->RemoveAllListeners(); }

 private:
  void ShowState();

  bool isOn_ = true;
  Ref<Graphic> graphic_;
  std::shared_ptr<BoolEvent> onValueChanged_ = std::make_shared<BoolEvent>();
};

}  // namespace engine
