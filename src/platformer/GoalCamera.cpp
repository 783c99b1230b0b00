/*
 * Moves its own object toward a clamped aim point once per frame, and narrows the x bounds on
 * request. Adjust rewrites min.x and max.x in place and LateUpdate reads whatever they hold, so
 * the level's bounds must be set before Adjust runs, and a second call shrinks them again.
 */
#include "src/platformer/GoalCamera.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/platformer/CameraView.h"

namespace {
// Stays defined when lo exceeds hi, where std::clamp does not: a v below lo gives lo, and
// otherwise a v above hi gives hi.
float ClampIntoBounds(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
}  // namespace

void GoalCamera::Adjust() {
  auto* camera = GetComponent<engine::Camera>();
  if (!camera) return;
  const float view = CameraViewWidth(*camera);
  // With bounds 0 to 32, a view of 12 gives 6 to 26, while a view of 40 gives 16 for both.
  if (view <= max.x) {
    max.x -= view / 2;
    min.x += view / 2;
  } else {
    max.x /= 2;
    min.x = max.x;
  }
}

void GoalCamera::LateUpdate() {
  if (!target) return;
  engine::Transform* t = transform();
  const engine::Vector3 aim = target->position() + offset;
  const engine::Vector3 goal{ClampIntoBounds(aim.x, min.x, max.x), ClampIntoBounds(aim.y, min.y, max.y),
                             ClampIntoBounds(aim.z, min.z, max.z)};
  const engine::Vector3 before = t->position();
  const engine::Vector3 toGoal = goal - before;
  engine::Vector3 after = goal;
  if (toGoal.magnitude() <= kJumpDistance) {
    // At smoothing 5 a 0.02 s frame gives a step of 0.1; the cap at 1 keeps a long frame from
    // overshooting the goal.
    const float step = std::clamp(smoothing * engine::Time::deltaTime(), 0.0f, 1.0f);
    after = before + toGoal * step;
  }
  t->set_position(after);
  if (handler_) handler_((after - before).magnitude() > kMovedDistance);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GoalCamera>("", "GoalCamera")
      .Base<Behaviour>()
      .Property("target", [](const GoalCamera& c) { return c.target.get(); },
                [](GoalCamera& c, Transform* t) { c.target = Ref<Transform>(t); })
      .Field("offset", &GoalCamera::offset)
      .Field("min", &GoalCamera::min)
      .Field("max", &GoalCamera::max)
      .Field("smoothing", &GoalCamera::smoothing)
      .Method("Adjust", &GoalCamera::Adjust)
      .Method("SetMoveHandler", &GoalCamera::SetMoveHandler, {"action"});
}
