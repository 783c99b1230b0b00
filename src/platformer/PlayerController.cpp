#include "src/platformer/PlayerController.h"

#include "engine/input/PlayerInput.h"
#include "engine/log/Debug.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

// State updates (L = landState, jx = joystickVelocity.x; an arrow changes
// state through ChangeState and ends the update unless noted):
//   Idle:    L FALLING -> Falling; J -> Arising (goes on, but the entry made
//            L ARISING so the next rule stops it); no input or not GROUNDED:
//            stay; |jx| > 0.5 -> Run, else -> WALK.
//   WALK:    vx = a * horiSpeed (a = h, or jx when h is 0); then FALLING ->
//            Falling; J -> Arising; no input -> Idle; jx exactly +-1 -> Run.
//   Run:     as WALK, with jx exactly +-0.5 -> WALK.
//   Arising: FALLING -> Falling; GROUNDED -> Idle; else an air jump on J
//            while jumpNumber < allowJump (vy += jumpHeight while rising),
//            and h steers.
//   Falling: GROUNDED -> Idle; else J with jumps left -> Arising (goes on),
//            and h steers.
void PlayerController::UpdateState(float h, bool jump) {
  const float jx = joystickVelocity_.x;
  switch (fsmState) {
    case States::Idle:
      if (landState == LandState::FALLING) return ChangeState(States::Falling);
      if (jump) ChangeState(States::Arising);
      if ((h == 0 && jx == 0) || landState != LandState::GROUNDED) return;
      return ChangeState(jx > 0.5f || jx < -0.5f ? States::Run : States::WALK);
    case States::WALK:
    case States::Run: {
      velocity_.x = MoveInput(h) * horiSpeed;
      if (landState == LandState::FALLING) return ChangeState(States::Falling);
      if (jump) return ChangeState(States::Arising);
      if (h == 0 && jx == 0) return ChangeState(States::Idle);
      if (fsmState == States::WALK && (jx == -1 || jx == 1)) return ChangeState(States::Run);
      if (fsmState == States::Run && (jx == -0.5f || jx == 0.5f)) return ChangeState(States::WALK);
      return;
    }
    case States::Arising:
      if (landState == LandState::FALLING) return ChangeState(States::Falling);
      if (landState == LandState::GROUNDED) return ChangeState(States::Idle);
      if (jump && jumpNumber_ < allowJump) {
        ++jumpNumber_;
        velocity_.y = velocity_.y > 0 ? velocity_.y + jumpHeight : jumpHeight;
      }
      if (h != 0) velocity_.x = h * horiSpeed;
      return;
    case States::Falling:
      if (landState == LandState::GROUNDED) return ChangeState(States::Idle);
      if (jump && jumpNumber_ < allowJump) ChangeState(States::Arising);
      if (h != 0) velocity_.x = h * horiSpeed;
      return;
    default: return;
  }
}

void PlayerController::Jump() {
  landState = LandState::ARISING;
  ++jumpNumber_;
  velocity_.y = velocity_.y > 0 ? velocity_.y + jumpHeight : jumpHeight;
}

void PlayerController::ChangeState(States state) {
  if (state == fsmState) return;
  fsmState = state;
  switch (state) {
    case States::Idle:
      velocity_ = {};
      PlayAnimation("idle", true);
      break;
    case States::WALK:
      velocity_.x = joystickVelocity_.x * horiSpeed;
      PlayAnimation("walk", true);
      break;
    case States::Run:
      velocity_.x = MoveInput(lastH_) * horiSpeed;
      PlayAnimation("walk", true);
      break;
    case States::Arising:
      Jump();
      PlayAnimation("walk", false);
      break;
    case States::Falling: PlayAnimation("idle", false); break;
    default: break;
  }
}

void PlayerController::PlayAnimation(const char* name, bool loop) {
  if (!skeleton_) return;
  if (skeleton_->CurrentAnimationName(0) != name) skeleton_->SetAnimation(0, name, loop);
}

void PlayerController::onJump(int32_t test) {
  engine::Debug::Log(std::to_string(test));
  ChangeState(States::Arising);
}

void PlayerController::Awake() {
  capsule_ = engine::Ref<engine::CapsuleCollider2D>(GetComponent<engine::CapsuleCollider2D>());
  skeleton_ = engine::Ref<engine::SkeletonAnimation>(GetComponentInChildren<engine::SkeletonAnimation>(true));
  velocity_ = {};
  engine::Physics2D::IgnoreLayerCollision(6, 8, true);
}

void PlayerController::Start() {
  // The Idle entry, though fsmState already says Idle.
  velocity_ = {};
  PlayAnimation("idle", true);
}

void PlayerController::FixedUpdate() {
  const float dt = engine::Time::deltaTime();
  const float h = engine::PlayerInput::Horizontal();
  const bool jump = engine::PlayerInput::JumpDown();
  lastH_ = h;
  engine::Transform* t = transform();
  engine::Vector3 scale = t->localScale();
  if (h > 0 || joystickVelocity_.x > 0) {
    scale.x = 1;
    t->set_localScale(scale);
  } else if (h < 0 || joystickVelocity_.x < 0) {
    scale.x = -1;
    t->set_localScale(scale);
  }
  UpdateState(h, jump);
  engine::Vector3 p = t->position();
  float highest = 0;
  const bool hit = RaycastMover::GroundCheck(p, heroGroundOffsetH, groundCheckDown, groundMask_.Get(), groundHits_,
                                             highest);
  if (RaycastMover::ApplyLandingRules(landState, velocity_.y, hit, true)) jumpNumber_ = 0;
  if (hit && landState == LandState::GROUNDED) p.y = highest - kSnapDepth;
  RaycastMover::ApplyGravity(velocity_.y, gravity, dt, fallingSpeedLimit);
  RaycastMover::Move(p, velocity_, landState, dt);
  t->set_position(p);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PlayerController>("", "PlayerController")
      .Base<Behaviour>()
      .Field("fallingSpeedLimit", &PlayerController::fallingSpeedLimit)
      .Field("groundCheckDown", &PlayerController::groundCheckDown)
      .Field("heroGroundOffsetH", &PlayerController::heroGroundOffsetH)
      .Field("landState", &PlayerController::landState)
      .Field("fsmState", &PlayerController::fsmState)
      .Field("gravity", &PlayerController::gravity)
      .Field("jumpHeight", &PlayerController::jumpHeight)
      .Field("horiSpeed", &PlayerController::horiSpeed)
      .Field("allowJump", &PlayerController::allowJump)
      .Field("skillMap", &PlayerController::skillMap)
      .Field("speed", &PlayerController::speed)
      .Field("edgeCheckHeightOffset01", &PlayerController::edgeCheckHeightOffset01)
      .Property("jumpNumber", &PlayerController::jumpNumber)
      .Property("velocity", &PlayerController::velocity, &PlayerController::set_velocity)
      .Property("joystickVelocity", &PlayerController::joystickVelocity, &PlayerController::set_joystickVelocity)
      .Method("onJump", &PlayerController::onJump, {"test"})
      .Method("GravitySwitch", &PlayerController::GravitySwitch, {"flag"})
      .Method("ChangeState", &PlayerController::ChangeState, {"state"});
}
