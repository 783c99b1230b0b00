#pragma once
// ScrollRect: scrolls a content rectangle inside a viewport by dragging and
// by the mouse wheel (`engine.ScrollRect` for scripts).
//
// The content is expected as a child of the viewport (the viewport defaults
// to the scroll rect's own rectangle); scrolling moves the content's
// anchoredPosition on the enabled axes, by as much as the pointer moved since
// the press. Bounds are compared in the
// viewport's coordinates; a content smaller than the viewport counts as the
// viewport's size, placed by the content's pivot.
//  - movementType Clamped keeps the content inside the bounds; Elastic lets
//    a drag pull past them with growing resistance and springs back (in
//    `elasticity` seconds) after; Unrestricted lets it go anywhere.
//  - inertia: after a drag the content keeps its velocity, slowed by
//    decelerationRate per second.
//  - the wheel moves the content by scrollDelta * scrollSensitivity pixels
//    (upwards on the wheel shows what lies above); a vertical-only view
//    takes a sideways wheel as vertical.
// onValueChanged is called with normalizedPosition in LateUpdate of every
// frame in which the content's position, the content's size or the
// viewport's size changed (0 = left/bottom, 1 = right/top end).
#include <memory>

#include "engine/core/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class ScrollRect : public Behaviour,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  RectTransform* content() const { return content_.get(); }
  void set_content(RectTransform* r) { content_ = r; }
  // The viewport, or the scroll rect's own rectangle without one.
  RectTransform* viewport() const;
  void set_viewport(RectTransform* r) { viewport_ = r; }
  bool horizontal() const { return horizontal_; }
  void set_horizontal(bool v) { horizontal_ = v; }
  bool vertical() const { return vertical_; }
  void set_vertical(bool v) { vertical_ = v; }
  MovementType movementType() const { return movementType_; }
  void set_movementType(MovementType m) { movementType_ = m; }
  float elasticity() const { return elasticity_; }
  void set_elasticity(float v) { elasticity_ = v > 0 ? v : 0.0001f; }
  bool inertia() const { return inertia_; }
  void set_inertia(bool v) { inertia_ = v; }
  float decelerationRate() const { return decelerationRate_; }
  void set_decelerationRate(float v) { decelerationRate_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  float scrollSensitivity() const { return scrollSensitivity_; }
  void set_scrollSensitivity(float v) { scrollSensitivity_ = v; }
  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void set_normalizedPosition(Vector2 v);
  float horizontalNormalizedPosition() const;
  void set_horizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const;
  void set_verticalNormalizedPosition(float v);
  void StopMovement() { velocity_ = {}; }

  Vector2Event& onValueChanged() { return *onValueChanged_; }
  const std::shared_ptr<Vector2Event>& onValueChangedShared() const { return onValueChanged_; }

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

 protected:
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override { onValueChanged_->RemoveAllListeners(); }

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
  };
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;
  // What to add to a content moved by `delta` to bring it back inside the bounds.
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  void SetNormalized(float value, int axis);
  float Normalized(int axis) const;

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  MovementType movementType_ = MovementType::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;
  float scrollSensitivity_ = 1;
  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointerStartLocal_;
  Vector2 contentStartPosition_;
  // What the last LateUpdate saw, to tell when to call onValueChanged.
  bool seen_ = false;
  Vector2 prevPosition_;
  Vector2 prevContentSize_;
  Vector2 prevViewSize_;
  std::shared_ptr<Vector2Event> onValueChanged_ = std::make_shared<Vector2Event>();
};

}  // namespace engine
