/*
 * Moves a content rectangle within a viewport from three sources: pointer drags, the wheel, and a
 * per-frame step that applies inertia or spring-back. The drag and wheel handlers compute a wanted
 * anchored position, correct it with CalculateOffset and write it through
 * SetContentAnchoredPosition. LateUpdate then moves content that is not being dragged, samples the
 * velocity of content that is, and reports changes to listeners. Bounds are measured afresh from
 * the rectangles on each use, so layout changes need no notification here.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {

float ScrollAxis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
float& ScrollAxisRef(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far a drag past the edge shows, for `overStretching` pixels pulled past it.
float ScrollRubberDelta(float overStretching, float viewSize) {
  // An empty view has no scale to resist against, and the division below needs a nonzero size.
  if (viewSize <= 0) return 0;
  // The result grows with the pull but stays below viewSize: with a view of 200, a pull of 100
  // shows as about 43. The sign of the pull is kept.
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring from `current` toward `target` taking about `smoothTime` seconds.
float ScrollSmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps omega finite. The caller must pass a dt above zero, because the overshoot
  // branch divides by it.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  // A polynomial approximation of exp(-x), which keeps the step stable for large dt.
  const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step reached or crossed the target from either side. Landing on it exactly
  // leaves zero velocity, so the spring doesn't oscillate.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = (out - target) / dt;
  }
  return out;
}

}  // namespace

RectTransform* ScrollRect::viewport() const {
  if (viewport_) return viewport_.get();
  return GetComponent<RectTransform>();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  RectTransform* view = viewport();
  if (!view) return {};
  const Rect r = view->rect();
  return {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
}

// Measures the content in the viewport's coordinates. Without a content or view it returns the
// view's own bounds, so nothing counts as hidden.
ScrollRect::Bounds ScrollRect::ContentBounds() const {
  RectTransform* view = viewport();
  RectTransform* c = content_.get();
  if (!view || !c || !view->transform()) return ViewBounds();
  // Starts inverted so that the first corner replaces both limits. Taking all corners gives the
  // enclosing box even when the content is rotated or scaled against the view.
  Bounds b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  for (const Vector3& w : c->GetWorldCorners()) {
    const Vector3 p = view->transform()->InverseTransformPoint(w);
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  // A content smaller than the view counts as the view's size, placed by its pivot.
  const Bounds view_ = ViewBounds();
  const Vector2 pivot = c->pivot();
  for (int axis = 0; axis < 2; ++axis) {
    // For a view 100 high and content 60 high with pivot y 1, the excess of 40 all goes below the
    // content, which therefore rests at the top. With pivot 0.5 each side gets 20.
    const float excess = ScrollAxis(view_.size(), axis) - ScrollAxis(b.size(), axis);
    if (excess > 0) {
      ScrollAxisRef(b.min, axis) -= excess * ScrollAxis(pivot, axis);
      ScrollAxisRef(b.max, axis) += excess * (1 - ScrollAxis(pivot, axis));
    }
  }
  return b;
}

// Works on the current bounds shifted by delta, so callers pass the wanted position minus the
// present one, not an absolute position. Disabled axes and Unrestricted movement give zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType_ == MovementType::Unrestricted || !content_) return offset;
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal_ : vertical_)) continue;
    const float mn = ScrollAxis(content.min, axis) + ScrollAxis(delta, axis);
    const float mx = ScrollAxis(content.max, axis) + ScrollAxis(delta, axis);
    // With a view of 0 to 100 and content of -50 to 100 moved by 70, the low edge lands at 20 and
    // the offset is -20. The 0.001 tolerance stops rounding noise from counting as a gap.
    if (mn > ScrollAxis(view.min, axis) + 0.001f)
      ScrollAxisRef(offset, axis) = ScrollAxis(view.min, axis) - mn;
    else if (mx < ScrollAxis(view.max, axis) - 0.001f)
      ScrollAxisRef(offset, axis) = ScrollAxis(view.max, axis) - mx;
  }
  return offset;
}

// The common write path of dragging, wheel and LateUpdate. A disabled axis keeps its present
// coordinate, and a non-finite position is dropped whole, so one bad axis also cancels the other.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  if (!content_) return;
  const Vector2 now = content_->anchoredPosition();
  if (!horizontal_) p.x = now.x;
  if (!vertical_) p.y = now.y;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (p == now) return;
  content_->set_anchoredPosition(p);
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
  Vector2 local;
  // From where the press began, so the content keeps under the finger past the drag threshold.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), eventData.pressPosition,
                                                                eventData.pressEventCamera.get(), local))
    return;
  // Grabbing the content stops any motion left from an earlier drag. The two start values saved
  // next are what OnDrag measures against.
  velocity_ = {};
  pointerStartLocal_ = local;
  contentStartPosition_ = content_->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_)
    return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), eventData.position,
                                                                eventData.pressEventCamera.get(), local))
    return;
  // Computed from the start of the drag rather than added up per event, so corrections at the
  // edges don't accumulate and the content rejoins the pointer when it comes back.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  const Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
  if (movementType_ == MovementType::Clamped) {
    position = position + offset;
  } else if (movementType_ == MovementType::Elastic) {
    // Replaces the full overshoot by its damped form. In a view of 200, a pull of 100 has offset
    // -100 and rubber delta -43, so the position changes by -57 and the content shows 43 past the
    // edge.
    const Bounds view = ViewBounds();
    for (int axis = 0; axis < 2; ++axis)
      if (ScrollAxis(offset, axis) != 0)
        ScrollAxisRef(position, axis) +=
            ScrollAxis(offset, axis) - ScrollRubberDelta(ScrollAxis(offset, axis), ScrollAxis(view.size(), axis));
  }
  SetContentAnchoredPosition(position);
}

// Leaves velocity_ as it is, so LateUpdate carries on with inertia or the spring from the next
// frame it runs without a drag.
void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!isActiveAndEnabled() || !content_) return;
  Vector2 delta = eventData.scrollDelta;
  // The wheel away from the user shows what lies above: the content moves down.
  delta.y = -delta.y;
  if (vertical_ && !horizontal_) {
    // The stronger wheel axis wins, so a mostly sideways wheel still scrolls a view with one
    // enabled axis.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content_->anchoredPosition() + delta * scrollSensitivity_;
  // Elastic is held to the bounds here just like Clamped; the wheel has no rubber pull.
  if (movementType_ != MovementType::Unrestricted) position = position + CalculateOffset(position - content_->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
  if (!content_) return;
  const float dt = Time::unscaledDeltaTime();
  const Vector2 offset = CalculateOffset({});
  // Skips content that is at rest within its bounds. The dt check also protects the division in
  // ScrollSmoothDamp.
  if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
    Vector2 position = content_->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float& v = ScrollAxisRef(velocity_, axis);
      // The spring acts on an axis outside its bounds even when inertia is off, and takes over the
      // velocity the drag left.
      if (movementType_ == MovementType::Elastic && ScrollAxis(offset, axis) != 0) {
        float& p = ScrollAxisRef(position, axis);
        p = ScrollSmoothDamp(p, p + ScrollAxis(offset, axis), v, elasticity_, dt);
        // Below one unit per second the velocity is zeroed, so the motion ends instead of creeping
        // on.
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia_) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a
        // velocity of 1000 is 135 after one second.
        v *= std::pow(decelerationRate_, dt);
        if (std::fabs(v) < 1) v = 0;
        ScrollAxisRef(position, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    // Measured again because inertia has just changed the wanted position; the earlier offset was
    // for the old one.
    if (movementType_ == MovementType::Clamped) position = position + CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia_ && dt > 0) {
    // Must run before prevPosition_ is overwritten below, since it needs the position of the
    // previous update.
    const Vector2 newVelocity = (content_->anchoredPosition() - prevPosition_) / dt;
    // Blends in part of the new velocity, 0.2 at a dt of 0.02, so a single jerky frame doesn't
    // decide the throw. The cap prevents overshoot on long frames.
    const float t = std::min(1.0f, dt * 10);
    velocity_ = velocity_ + (newVelocity - velocity_) * t;
  }
  const Vector2 position = content_->anchoredPosition();
  const Vector2 contentSize = content_->rect().size();
  const Vector2 viewSize = ViewBounds().size();
  if (!seen_ || position != prevPosition_ || contentSize != prevContentSize_ || viewSize != prevViewSize_) {
    seen_ = true;
    // Stored before the listeners run, so a change made by a listener is noticed in the next
    // update instead of being lost.
    prevPosition_ = position;
    prevContentSize_ = contentSize;
    prevViewSize_ = viewSize;
    // The local copy keeps the event alive if a listener destroys this component.
    std::shared_ptr<Vector2Event> event = onValueChanged_;
    event->Invoke(normalizedPosition());
  }
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

// For a view of 0 to 100 and content of -50 to 150, 100 is hidden and the result is 0.5. It isn't
// clamped, so content pulled past an edge gives values below 0 or above 1.
float ScrollRect::Normalized(int axis) const {
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  const float hidden = ScrollAxis(content.size(), axis) - ScrollAxis(view.size(), axis);
  // With nothing hidden there is no range to divide by, so the answer is one of the two ends.
  if (hidden <= 0.001f) return ScrollAxis(view.min, axis) > ScrollAxis(content.min, axis) + 0.001f ? 1.0f : 0.0f;
  return (ScrollAxis(view.min, axis) - ScrollAxis(content.min, axis)) / hidden;
}

// The inverse of Normalized: a value of 0.25 with 100 hidden puts the content's low edge 25 below
// the view's. It writes the position directly, so disabled axes move too, and listeners hear of it
// from LateUpdate.
void ScrollRect::SetNormalized(float value, int axis) {
  if (!content_ || !std::isfinite(value)) return;
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  const float hidden = ScrollAxis(content.size(), axis) - ScrollAxis(view.size(), axis);
  const float wantedMin = ScrollAxis(view.min, axis) - value * hidden;
  Vector2 anchored = content_->anchoredPosition();
  const float delta = wantedMin - ScrollAxis(content.min, axis);
  if (std::fabs(delta) <= 0.01f) return;
  ScrollAxisRef(anchored, axis) += delta;
  content_->set_anchoredPosition(anchored);
  // Clears both axes, so leftover inertia doesn't carry the content away from the position just
  // set.
  velocity_ = {};
}

float ScrollRect::horizontalNormalizedPosition() const { return Normalized(0); }
void ScrollRect::set_horizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
float ScrollRect::verticalNormalizedPosition() const { return Normalized(1); }
void ScrollRect::set_verticalNormalizedPosition(float v) { SetNormalized(v, 1); }
void ScrollRect::set_normalizedPosition(Vector2 v) {
  SetNormalized(v.x, 0);
  SetNormalized(v.y, 1);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<ScrollRect::MovementType>("engine", "MovementType")
      .Member("Unrestricted", ScrollRect::MovementType::Unrestricted)
      .Member("Elastic", ScrollRect::MovementType::Elastic)
      .Member("Clamped", ScrollRect::MovementType::Clamped);
  ClassBuilder<ScrollRect>("engine", "ScrollRect")
      .Base<Behaviour>()
      .Property("content", &ScrollRect::content, &ScrollRect::set_content)
      .Property("viewport", &ScrollRect::viewport, &ScrollRect::set_viewport)
      .Property("horizontal", &ScrollRect::horizontal, &ScrollRect::set_horizontal)
      .Property("vertical", &ScrollRect::vertical, &ScrollRect::set_vertical)
      .Property("movementType", &ScrollRect::movementType, &ScrollRect::set_movementType)
      .Property("elasticity", &ScrollRect::elasticity, &ScrollRect::set_elasticity)
      .Property("inertia", &ScrollRect::inertia, &ScrollRect::set_inertia)
      .Property("decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::set_decelerationRate)
      .Property("scrollSensitivity", &ScrollRect::scrollSensitivity, &ScrollRect::set_scrollSensitivity)
      .Property("velocity", &ScrollRect::velocity, &ScrollRect::set_velocity)
      .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition)
      .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                &ScrollRect::set_horizontalNormalizedPosition)
      .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                &ScrollRect::set_verticalNormalizedPosition)
      .Property("onValueChanged", [](const ScrollRect& s) { return s.onValueChangedShared(); })
      .Method("StopMovement", &ScrollRect::StopMovement);
}
