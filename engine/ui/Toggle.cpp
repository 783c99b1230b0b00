/*
 * Keeps an on/off value and mirrors it in the enabled state of graphic_. A click goes through
 * set_isOn, which updates the graphic before it calls the listeners.
 */
#include "engine/ui/Toggle.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::ShowState() {
  if (graphic_) graphic_->set_enabled(isOn_);
}

void Toggle::set_graphic(Graphic* g) {
  graphic_ = g;
  ShowState();
}

void Toggle::SetIsOnWithoutNotify(bool v) {
  isOn_ = v;
  ShowState();
}

void Toggle::set_isOn(bool v) {
  if (v == isOn_) return;
  SetIsOnWithoutNotify(v);
  // The local copy keeps the event alive while it runs, even if a listener destroys this toggle,
  // and no member is touched afterwards.
  std::shared_ptr<BoolEvent> event = onValueChanged_;
  event->Invoke(v);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  set_isOn(!isOn_);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Toggle>("engine", "Toggle")
      .Base<Selectable>()
      .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
      .Property("graphic", &Toggle::graphic, &Toggle::set_graphic)
      .Property("onValueChanged", [](const Toggle& t) { return t.onValueChangedShared(); })
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify, {"value"});
}
