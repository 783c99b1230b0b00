#pragma once
// MonsterController: a self-driven wandering monster. It stands (Idle) and
// runs (Run, left or right at horiSpeed) for random spans, stops at walls,
// falls off ledges and lands back into Idle, and sets the float
// "velocityX" of the Animator on its object or a child (0 standing, 1
// running). Each physics step: the state update; the wall rays against
// "Edge" (w / 2 to each side, pushing out without a margin and zeroing vx);
// the ground rays against "Map" with the landing rules but without the
// rise on a positive vy, snapping 0.1 deep; gravity down to
// fallingSpeedLimit; the move.
//
// Random spans: every check draws r from 20 to 79 and compares stateTime >
// r / 10 in whole seconds (2 to 7 s); the run direction draws r from 0 to
// 99 and goes left when r <= 50. Draws come from the world's monster
// random source (SetRandomSeed; a fresh world starts from seed 1), so runs
// repeat.
#include <cstdint>

#include "engine/animation/Animator.h"
#include "engine/core/Vector2.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/Behaviour.h"
#include "src/platformer/LandState.h"
#include "src/platformer/RaycastMover.h"
#include "src/platformer/States.h"

class MonsterController : public engine::Behaviour {
 public:
  float w = 0.5f;
  float h = 1;
  float fallingSpeedLimit = -50;
  float groundCheckDown = 0.1f;
  float heroGroundOffsetH = 0.5f;
  LandState landState = LandState::FALLING;
  States fsmState = States::Idle;
  float gravity = 50;
  float jumpHeight = 6;
  float horiSpeed = 2;
  int32_t allowJump = 1;
  float speed = 5;
  float edgeCheckHeightOffset01 = 0.5f;

  static constexpr float kSnapDepth = 0.1f;

  void ChangeState(States state);
  engine::Vector2 velocity() const { return velocity_; }
  float stateTime() const { return stateTime_; }
  void set_stateTime(float t) { stateTime_ = t; }

  // Restarts the current world's monster random source at `seed`.
  static void SetRandomSeed(uint32_t seed);
  // A whole number from lo to hi (both included) from that source.
  static int RandomRange(int lo, int hi);

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  bool LastedLongEnough() const;
  void UpdateState();
  void EnterIdle();
  void EnterRun();

  engine::Vector2 velocity_;
  float stateTime_ = 0;
  engine::Ref<engine::Animator> animator_;
  engine::RaycastHit2D groundHits_[3];
  engine::RaycastHit2D leftHit_, rightHit_;
  RaycastMover::NamedLayerMask groundMask_{"Map"};
  RaycastMover::NamedLayerMask wallMask_{"Edge"};
};
