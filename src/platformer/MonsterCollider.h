#pragma once
// MonsterCollider: a monster's kinematic ray-cast mover, driven by scripts
// like PlayerCollider with these differences: the half width is `width` / 2,
// ground rays run against "Map" and wall rays against "Edge", the wall
// push-out margin is 0.05, the snap depth 0.1, nothing freezes it, and it
// starts FALLING with a fall-speed limit of -5000 (in effect none).
#include "engine/core/Vector2.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/Behaviour.h"
#include "src/platformer/LandState.h"
#include "src/platformer/RaycastMover.h"

class MonsterCollider : public engine::Behaviour {
 public:
  float fallingSpeedLimit = -5000;
  float groundCheckDown = 0.1f;
  float heroGroundOffsetH = 0.5f;
  LandState landState = LandState::FALLING;
  float gravity = 50;
  engine::Vector2 velocity;
  engine::Vector2 joystickVelocity;
  float speed = 5;
  float edgeCheckHeightOffset01 = 0.5f;
  float width = 0.5f;
  float height = 1;

  static constexpr float kWallMargin = 0.05f;
  static constexpr float kSnapDepth = 0.1f;

  void setVelocity(float x, float y) { velocity = {x, y}; }

  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::RaycastHit2D groundHits_[3];
  engine::RaycastHit2D leftHit_, rightHit_;
  RaycastMover::NamedLayerMask groundMask_{"Map"};
  RaycastMover::NamedLayerMask wallMask_{"Edge"};
};
