/*
 * Splits the work between pointer events, which set the flag and the start time, and Update, which
 * compares the clock with them.
 */
#include "src/platformer/OnButtonPressed.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"

void OnButtonPressed::OnPointerDown(engine::PointerEventData&) {
  isDown_ = true;
  lastDownTimes_ = engine::Time::timeAsDouble();
}

void OnButtonPressed::OnPointerUp(engine::PointerEventData&) { isDown_ = false; }

void OnButtonPressed::OnPointerExit(engine::PointerEventData&) { isDown_ = false; }

void OnButtonPressed::Update() {
  const double now = engine::Time::timeAsDouble();
  if (isDown_ && now - lastDownTimes_ > delay_) {
    engine::Debug::Log("按钮被长按");
    // Counting again from now means one long frame gives one report, not a burst.
    lastDownTimes_ = now;
  }
}

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<OnButtonPressed>("", "OnButtonPressed").Base<Behaviour>();
}
