#pragma once
// OnButtonPressed: on an on-screen button, reports a press held down: while
// a pointer holds the button, every frame after more than `delay` seconds of
// game time (scaled: a paused clock never reports) since the press or the
// last report writes "按钮被长按" to the engine log. Releasing the pointer or
// dragging it off the button ends the hold; coming back does not resume it.
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"

class OnButtonPressed : public engine::Behaviour,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
 public:
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;
  void Update() override;

  float delay() const { return delay_; }
  bool isDown() const { return isDown_; }

 private:
  float delay_ = 0.2f;
  bool isDown_ = false;
  double lastDownTimes_ = 0;
};
