#pragma once
// BgCamera: slides a background layer sideways in proportion to how far the
// target has come across the level (parallax). After every frame's updates:
// with h = half the view width and W the level width, the target's x is
// clamped into [h, W - h]; the goal x is start.x + (tx - h) / (W - view) *
// (W - picWidth), so the picture travels the difference between level and
// picture width; the goal y is target.y * rateY + start.y. The layer moves
// half the remaining way every frame, whatever the frame rate.
//
// Adjust() (also run at creation) takes the view from the "Main Camera"
// object's camera and the level width and height from its GoalCamera's max.
// A level not wider than the view leaves the layer at start.x (the formula
// would divide by zero or less).
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"

class BgCamera : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> target;
  float picWidth = 12;
  float rateY = 0.3f;
  engine::Ref<engine::Camera> ca;
  // Kept for the scripts; the layer's movement does not use them.
  engine::Vector3 offset;
  engine::Vector3 min;
  engine::Vector3 max;
  float smoothing = 15;
  float picHeight = 22;

  void Adjust();
  float viewWidth() const { return viewWidth_; }
  float sceneWidth() const { return sceneWidth_; }
  float sceneHeight() const { return sceneHeight_; }

  void Awake() override;
  void LateUpdate() override;

 private:
  float viewWidth_ = 12;
  engine::Vector3 start_;
  float sceneWidth_ = 32;
  float sceneHeight_ = 30;
};
