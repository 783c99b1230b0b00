#pragma once
// FgCamera: slides a foreground sprite sideways as the target crosses a
// level of the fixed width 32 (parallax). After every frame's updates: with
// h = width / 2, the target's x is clamped into [h, 32 - h]; the goal x is
// start.x + (tx - h) / (32 - width) * (32 - p), p the sprite's current
// width; the layer moves by clamp(smoothing x frame time, 0, 1) of the way.
// At creation `width` becomes the view width of `ca` (when set). A view of
// 32 or wider leaves the layer at start.x.
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"

class FgCamera : public engine::Behaviour {
 public:
  static constexpr float kLevelWidth = 32;

  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Camera> ca;
  float width = 12;
  float smoothing = 5;
  // Kept for the scripts; not used by the movement.
  engine::Vector3 offset;
  engine::Vector3 min;
  engine::Vector3 max;

  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::SpriteRenderer> renderer_;
  engine::Vector3 start_;
};
