#pragma once
// GoalCamera: keeps the main camera on a target. After every frame's
// updates (LateUpdate) it aims at target + offset, clamped per axis into
// [min, max]; it jumps there when more than 3 units away and otherwise
// moves the fraction clamp(smoothing x frame time, 0, 1) of the way. With a
// move handler set it then tells it, every frame that has a target, whether
// the camera moved more than 0.001 units.
//
// Adjust() shrinks the x bounds by half the view width so the view, not only
// its centre, stays inside the level. For a level narrower than the view,
// max.x is halved (the level's centre for a level that starts at 0) and
// min.x is set to that same value, so the camera holds still at the centre
// instead of being given bounds that cross.
#include <functional>

#include "engine/core/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"

class GoalCamera : public engine::Behaviour {
 public:
  using MoveHandler = std::function<void(bool)>;

  engine::Ref<engine::Transform> target;
  engine::Vector3 offset;
  engine::Vector3 min;
  engine::Vector3 max;
  float smoothing = 5;

  static constexpr float kJumpDistance = 3;
  static constexpr float kMovedDistance = 0.001f;

  void Adjust();
  void SetMoveHandler(MoveHandler action) { handler_ = std::move(action); }

  void LateUpdate() override;

 private:
  MoveHandler handler_;
};
