/*
 * Keeps a number within a range and mirrors it in the anchors of a fill and a handle rectangle.
 * Value and range changes, from code or pointer, go through Set, which clamps, stores, redraws and
 * then notifies. Pointer input runs the drawing in reverse: a position inside the parent rectangle
 * becomes a fraction, and the fraction a value.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

// A non-finite input becomes minValue. The limits are sorted first because std::clamp requires
// them in order, and minValue may be the larger one.
float Slider::Clamped(float v) const {
  if (!std::isfinite(v)) v = minValue_;
  const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  return wholeNumbers_ ? std::round(v) : v;
}

bool Slider::Set(float v, bool notify) {
  v = Clamped(v);
  const bool changed = v != value_;
  value_ = v;
  // Runs even when the value is unchanged, since a new range moves it on screen: 5 in 0 to 10 sits
  // at 0.5, but at 0.25 once the maximum is 20.
  UpdateVisuals();
  if (changed && notify) {
    // Holds the event through the call, in case a listener destroys the slider. The value is
    // already stored, so listeners read the new one.
    std::shared_ptr<FloatEvent> event = onValueChanged_;
    event->Invoke(v);
  }
  return changed;
}

void Slider::set_value(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::set_minValue(float v) {
  minValue_ = std::isfinite(v) ? v : 0;
  // Applies the new limit to the present value; raising the minimum to 3 turns a value of 1 into 3
  // and notifies listeners.
  Set(value_, true);
}
void Slider::set_maxValue(float v) {
  maxValue_ = std::isfinite(v) ? v : 1;
  Set(value_, true);
}
void Slider::set_wholeNumbers(bool v) {
  wholeNumbers_ = v;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A range that runs downwards works: 2.5 between 10 and 0
  // gives 0.75.
  if (maxValue_ == minValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::set_normalizedValue(float v) {
  v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  set_value(minValue_ + (maxValue_ - minValue_) * v);
}

void Slider::set_direction(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

void Slider::set_fillRect(RectTransform* r) {
  fillRect_ = r;
  UpdateVisuals();
}

void Slider::set_handleRect(RectTransform* r) {
  handleRect_ = r;
  UpdateVisuals();
}

// Places the rectangles purely by anchors, as fractions of their parent, and changes only the
// slider's own axis. At 0.25 from right to left, the fill spans 0.75 to 1 and the handle sits at
// 0.75.
void Slider::UpdateVisuals() {
  const bool vertical = direction_ == Direction::BottomToTop || direction_ == Direction::TopToBottom;
  const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  const float n = normalizedValue();
  const int axis = vertical ? 1 : 0;
  auto setAxis = [axis](Vector2 v, float value) {
    (axis == 0 ? v.x : v.y) = value;
    return v;
  };
  if (RectTransform* fill = fillRect_.get()) {
    Vector2 amin = fill->anchorMin(), amax = fill->anchorMax();
    amin = setAxis(amin, reversed ? 1 - n : 0);
    amax = setAxis(amax, reversed ? 1 : n);
    fill->set_anchorMin(amin);
    fill->set_anchorMax(amax);
  }
  if (RectTransform* handle = handleRect_.get()) {
    const float at = reversed ? 1 - n : n;
    handle->set_anchorMin(setAxis(handle->anchorMin(), at));
    handle->set_anchorMax(setAxis(handle->anchorMax(), at));
  }
}

// Uses the parent of the handle or fill because their anchors are fractions of that rectangle,
// which makes the handle land under the pointer.
void Slider::FromPointer(const PointerEventData& eventData) {
  RectTransform* area = nullptr;
  if (handleRect_) area = handleRect_->parentRectTransform();
  if (!area && fillRect_) area = fillRect_->parentRectTransform();
  if (!area) area = GetComponent<RectTransform>();
  Vector2 local;
  if (!area || !RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position,
                                                                         eventData.pressEventCamera.get(), local))
    return;
  const Rect r = area->rect();
  const bool vertical = direction_ == Direction::BottomToTop || direction_ == Direction::TopToBottom;
  const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  const float size = vertical ? r.height : r.width;
  // A collapsed rectangle gives no usable fraction, so the value stays as it is.
  if (size <= 0) return;
  float n = vertical ? (local.y - r.yMin()) / size : (local.x - r.xMin()) / size;
  // A drag that leaves the rectangle holds the value at the nearer end.
  n = std::clamp(n, 0.0f, 1.0f);
  set_normalizedValue(reversed ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  FromPointer(eventData);
}

// Checks interactability on every event, so disabling the control in mid-drag stops further
// changes.
void Slider::OnDrag(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  FromPointer(eventData);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<Slider::Direction>("engine", "SliderDirection")
      .Member("LeftToRight", Slider::Direction::LeftToRight)
      .Member("RightToLeft", Slider::Direction::RightToLeft)
      .Member("BottomToTop", Slider::Direction::BottomToTop)
      .Member("TopToBottom", Slider::Direction::TopToBottom);
  ClassBuilder<Slider>("engine", "Slider")
      .Base<Selectable>()
      .Property("minValue", &Slider::minValue, &Slider::set_minValue)
      .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
      .Property("value", &Slider::value, &Slider::set_value)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
      .Property("direction", &Slider::direction, &Slider::set_direction)
      .Property("fillRect", &Slider::fillRect, &Slider::set_fillRect)
      .Property("handleRect", &Slider::handleRect, &Slider::set_handleRect)
      .Property("onValueChanged", [](const Slider& s) { return s.onValueChangedShared(); })
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify, {"input"});
}
