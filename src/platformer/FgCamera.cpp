/*
 * Slides a foreground layer sideways with the target's progress across kLevelWidth, leaving its
 * goal height at the starting one. Awake takes the view width, renderer and starting position
 * once, and LateUpdate eases the layer towards the goal computed from them.
 */
#include "src/platformer/FgCamera.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/platformer/CameraView.h"

void FgCamera::Awake() {
  // Without a camera, width keeps the value it was given.
  if (ca) width = CameraViewWidth(*ca);
  renderer_ = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
  start_ = transform()->position();
}

void FgCamera::LateUpdate() {
  if (!target) return;
  const float h = width / 2;
  const float tx = std::min(std::max(target->position().x, h), kLevelWidth - h);
  // The sprite's current width is read each frame; with no renderer it counts as 0, and the layer
  // travels the full level width.
  const float p = renderer_ ? renderer_->bounds().size().x : 0.0f;
  const float travel = kLevelWidth - width;
  const float fraction = travel > 0 ? (tx - h) / travel : 0.0f;
  const engine::Vector3 goal{start_.x + fraction * (kLevelWidth - p), start_.y, start_.z};
  engine::Transform* t = transform();
  const engine::Vector3 now = t->position();
  // Time-based easing: smoothing 15 at 0.02 s covers 0.3 of the remaining way. A long frame of 0.1
  // s would give 1.5 and overshoot, so the step is capped at 1.
  const float step = std::clamp(smoothing * engine::Time::deltaTime(), 0.0f, 1.0f);
  t->set_position(now + (goal - now) * step);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<FgCamera>("", "FgCamera")
      .Base<Behaviour>()
      .Property("target", [](const FgCamera& c) { return c.target.get(); },
                [](FgCamera& c, Transform* t) { c.target = Ref<Transform>(t); })
      .Property("ca", [](const FgCamera& c) { return c.ca.get(); },
                [](FgCamera& c, Camera* cam) { c.ca = Ref<Camera>(cam); })
      .Field("width", &FgCamera::width)
      .Field("smoothing", &FgCamera::smoothing)
      .Field("offset", &FgCamera::offset)
      .Field("min", &FgCamera::min)
      .Field("max", &FgCamera::max);
}
