#pragma once
// PlayerController: moves the player by itself from the input service
// (engine PlayerInput: horizontal axis h, jump J) through an action state
// machine (Idle, WALK, Run, Arising, Falling) with ground and air jumps,
// turns the character to its direction of travel, plays the matching
// animations on the SkeletonAnimation of its object or a child (track 0:
// "idle" and "walk"), and moves with the ground rays (layer "Map", snap 0.05,
// no wall rays), landing rules, gravity and move of the ray-cast mover.
//
// Each physics step: turn; the current state's update (it sees the landing
// state of the previous step); ground check; gravity; move. A state of 5 or
// more runs no update. See PlayerController.cpp for the state tables.
//
// Jumps: a jump from the ground always works; one started in the air needs
// jumpNumber < allowJump. Every jump adds one to jumpNumber, and landing
// (the landing state turning GROUNDED) sets it back to 0, so with the
// default allowJump of 2 every jump from the ground allows one air jump.
#include <map>
#include <string>

#include "engine/core/Vector2.h"
#include "engine/physics2d/CapsuleCollider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/Behaviour.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "src/platformer/LandState.h"
#include "src/platformer/RaycastMover.h"
#include "src/platformer/States.h"

class PlayerController : public engine::Behaviour {
 public:
  float fallingSpeedLimit = -5000;
  float groundCheckDown = 0.1f;
  float heroGroundOffsetH = 0.5f;
  LandState landState = LandState::FALLING;
  States fsmState = States::Idle;
  float gravity = 50;
  float jumpHeight = 6;
  float horiSpeed = 7;
  int32_t allowJump = 2;
  std::map<std::string, int32_t> skillMap;
  float speed = 5;
  float edgeCheckHeightOffset01 = 0.5f;

  static constexpr float kSnapDepth = 0.05f;

  // Logs `test` and asks for Arising (nothing more while already Arising).
  void onJump(int32_t test);
  void GravitySwitch(bool) {}
  void ChangeState(States state);

  int32_t jumpNumber() const { return jumpNumber_; }
  engine::Vector2 velocity() const { return velocity_; }
  void set_velocity(engine::Vector2 v) { velocity_ = v; }
  // A second horizontal input (an on-screen joystick): 0.5 and 1 exactly
  // select walking and running.
  engine::Vector2 joystickVelocity() const { return joystickVelocity_; }
  void set_joystickVelocity(engine::Vector2 v) { joystickVelocity_ = v; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  void UpdateState(float h, bool jump);
  void PlayAnimation(const char* name, bool loop);
  void Jump();
  float MoveInput(float h) const { return h != 0 ? h : joystickVelocity_.x; }

  int32_t jumpNumber_ = 0;
  engine::Vector2 velocity_;
  engine::Vector2 joystickVelocity_;
  float lastH_ = 0;
  engine::RaycastHit2D groundHits_[3];
  engine::Ref<engine::SkeletonAnimation> skeleton_;
  engine::Ref<engine::CapsuleCollider2D> capsule_;
  RaycastMover::NamedLayerMask groundMask_{"Map"};
};
