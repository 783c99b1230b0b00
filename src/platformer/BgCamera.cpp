/*
 * Shifts a background layer as the target crosses the level. Awake stores the layer's starting
 * position and lets Adjust read the view and level sizes from the main camera; LateUpdate then
 * works from these stored values. The sizes are not read again each frame, so a change to them
 * takes effect only after another Adjust.
 */
#include "src/platformer/BgCamera.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "src/core/Logger.h"
#include "src/platformer/CameraView.h"
#include "src/platformer/GoalCamera.h"

void BgCamera::Awake() {
  // Every goal is measured from this point, so running Adjust again doesn't shift the layer's
  // origin.
  start_ = transform()->position();
  Adjust();
}

void BgCamera::Adjust() {
  engine::GameObject* main = engine::GameObject::Find("Main Camera");
  auto* camera = main ? main->GetComponent<engine::Camera>() : nullptr;
  auto* follow = main ? main->GetComponent<GoalCamera>() : nullptr;
  // On failure the sizes keep their earlier values, at first the header's defaults, and the layer
  // goes on moving with them.
  if (!camera || !follow) {
    Logger::LogError("BgCamera {0}: no \"Main Camera\" object with a camera and a GoalCamera", name());
    return;
  }
  ca = engine::Ref<engine::Camera>(camera);
  viewWidth_ = CameraViewWidth(*camera);
  sceneWidth_ = follow->max.x;
  sceneHeight_ = follow->max.y;
}

void BgCamera::LateUpdate() {
  if (!target) return;
  const engine::Vector3 aim = target->position();
  const float h = viewWidth_ / 2;
  const float travel = sceneWidth_ - viewWidth_;
  // With view 12 and level 32, h is 6 and x is held within 6 to 26. A target at 16 gives the
  // fraction 10 / 20 = 0.5, and a picture 12 wide then aims 0.5 * 20 = 10 right of its start.
  const float tx = std::min(std::max(aim.x, h), sceneWidth_ - h);
  const float fraction = travel > 0 ? (tx - h) / travel : 0.0f;
  const engine::Vector3 goal{start_.x + fraction * (sceneWidth_ - picWidth), aim.y * rateY + start_.y, start_.z};
  engine::Transform* t = transform();
  const engine::Vector3 now = t->position();
  t->set_position(now + (goal - now) * 0.5f);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BgCamera>("", "BgCamera")
      .Base<Behaviour>()
      .Property("target", [](const BgCamera& c) { return c.target.get(); },
                [](BgCamera& c, Transform* t) { c.target = Ref<Transform>(t); })
      .Field("picWidth", &BgCamera::picWidth)
      .Field("rateY", &BgCamera::rateY)
      .Property("ca", [](const BgCamera& c) { return c.ca.get(); },
                [](BgCamera& c, Camera* cam) { c.ca = Ref<Camera>(cam); })
      .Field("offset", &BgCamera::offset)
      .Field("min", &BgCamera::min)
      .Field("max", &BgCamera::max)
      .Field("smoothing", &BgCamera::smoothing)
      .Field("picHeight", &BgCamera::picHeight)
      .Method("Adjust", &BgCamera::Adjust);
}
