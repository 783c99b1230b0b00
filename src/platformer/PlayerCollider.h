#pragma once
// PlayerCollider: the player's kinematic ray-cast mover. Scripts set its
// velocity (setVelocity: horizontal speed, a positive y to jump) and read
// its landing state; every physics step it runs, in order:
//  1. the wall rays against "EdgeCollider", half the own capsule's width
//     long (read each step), pushing out with a margin of 0.01;
//  2. the ground rays against "GroundCollider" and the landing rules (see
//     RaycastMover.h); grounded, it snaps its feet 0.05 below the highest
//     ground hit;
//  3. gravity down to fallingSpeedLimit (in every state);
//  4. the move.
// An `fsm` of 6 or 7 freezes it: no snap and no move, while the wall rays,
// the landing rules and gravity still run. The position is the feet.
#include "engine/core/Vector2.h"
#include "engine/physics2d/CapsuleCollider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/Behaviour.h"
#include "src/platformer/LadderState.h"
#include "src/platformer/LandState.h"
#include "src/platformer/RaycastMover.h"

class PlayerCollider : public engine::Behaviour {
 public:
  float fallingSpeedLimit = -10;
  float groundCheckDown = 0.1f;
  float heroGroundOffsetH = 0.5f;
  LandState landState = LandState::ARISING;
  LadderState ladderState = LadderState::NONE;
  float gravity = 50;
  engine::Vector2 velocity;
  engine::Vector2 joystickVelocity;
  int32_t fsm = -1;
  float speed = 5;
  float ladderCheckHeightOffset = 0.2f;
  float edgeCheckHeightOffset01 = 0.5f;

  static constexpr float kWallMargin = 0.01f;
  static constexpr float kSnapDepth = 0.05f;

  void setVelocity(float x, float y) { velocity = {x, y}; }
  LandState getLandState() const { return landState; }

  void Awake() override;
  void FixedUpdate() override;

 private:
  bool Frozen() const { return fsm == 6 || fsm == 7; }

  engine::Ref<engine::CapsuleCollider2D> capsule_;
  engine::RaycastHit2D groundHits_[3];
  engine::RaycastHit2D leftHit_, rightHit_;
  RaycastMover::NamedLayerMask groundMask_{"GroundCollider"};
  RaycastMover::NamedLayerMask wallMask_{"EdgeCollider"};
};
