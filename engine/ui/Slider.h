#pragma once
// Slider: a value between minValue and maxValue chosen by dragging
// (`engine.Slider` for scripts). The fill rectangle spans the part of its
// parent up to the value (its anchors), the handle sits at the value;
// pressing or dragging inside the handle's (or else the fill's, or else the
// slider's own) parent rectangle sets the value from the pointer's position.
// Setting a new value (clamped, rounded with wholeNumbers) calls
// onValueChanged; SetValueWithoutNotify does not.
#include <memory>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  float minValue() const { return minValue_; }
  void set_minValue(float v);
  float maxValue() const { return maxValue_; }
  void set_maxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void set_wholeNumbers(bool v);
  float value() const { return value_; }
  void set_value(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void set_normalizedValue(float v);
  Direction direction() const { return direction_; }
  void set_direction(Direction d);
  RectTransform* fillRect() const { return fillRect_.get(); }
  void set_fillRect(RectTransform* r);
  RectTransform* handleRect() const { return handleRect_.get(); }
  void set_handleRect(RectTransform* r);
  FloatEvent& onValueChanged() { return *onValueChanged_; }
  const std::shared_ptr<FloatEvent>& onValueChangedShared() const { return onValueChanged_; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;

 protected:
  void OnEnable() override { UpdateVisuals(); }
  void OnDestroy() override { onValueChanged_->RemoveAllListeners(); }

 private:
  bool Set(float v, bool notify);
  void UpdateVisuals();
  void FromPointer(const PointerEventData& eventData);
  float Clamped(float v) const;

  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
  Direction direction_ = Direction::LeftToRight;
  Ref<RectTransform> fillRect_;
  Ref<RectTransform> handleRect_;
  std::shared_ptr<FloatEvent> onValueChanged_ = std::make_shared<FloatEvent>();
};

}  // namespace engine
