/*
 * Drives the player in FixedUpdate on a local copy of the position, which the wall check and the
 * snap correct, Move advances, and the last line writes back once. Velocity and landing state
 * carry over from step to step, so what scripts set between steps is picked up by the next one.
 */
#include "src/platformer/PlayerCollider.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

void PlayerCollider::Awake() {
  velocity = {};
  capsule_ = engine::Ref<engine::CapsuleCollider2D>(GetComponent<engine::CapsuleCollider2D>());
}

void PlayerCollider::FixedUpdate() {
  const float dt = engine::Time::deltaTime();
  engine::Vector3 p = transform()->position();
  // The wall rays reach half the capsule's width as it is drawn now.
  const float halfWidth = capsule_ ? std::fabs(capsule_->size().x * transform()->lossyScale().x) / 2 : 0.0f;
  // The false keeps the horizontal speed at a wall: the move may enter the margin again and the
  // next step pushes back out.
  RaycastMover::WallCheck(p, halfWidth, wallMask_.Get(), kWallMargin, false, velocity, leftHit_, rightHit_);
  float highest = 0;
  const bool hit = RaycastMover::GroundCheck(p, heroGroundOffsetH, groundCheckDown, groundMask_.Get(), groundHits_,
                                             highest);
  RaycastMover::ApplyLandingRules(landState, velocity.y, hit, true);
  // The small sink keeps the ground within reach of the next rays: with ground at 2 the feet go to
  // 1.95, and the default rays then run from 2.45 to 1.85.
  if (hit && landState == LandState::GROUNDED && !Frozen()) p.y = highest - kSnapDepth;
  RaycastMover::ApplyGravity(velocity.y, gravity, dt, fallingSpeedLimit);
  if (!Frozen()) RaycastMover::Move(p, velocity, landState, dt);
  transform()->set_position(p);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PlayerCollider>("", "PlayerCollider")
      .Base<Behaviour>()
      .Field("fallingSpeedLimit", &PlayerCollider::fallingSpeedLimit)
      .Field("groundCheckDown", &PlayerCollider::groundCheckDown)
      .Field("heroGroundOffsetH", &PlayerCollider::heroGroundOffsetH)
      .Field("landState", &PlayerCollider::landState)
      .Field("ladderState", &PlayerCollider::ladderState)
      .Field("gravity", &PlayerCollider::gravity)
      .Field("velocity", &PlayerCollider::velocity)
      .Field("joystickVelocity", &PlayerCollider::joystickVelocity)
      .Field("fsm", &PlayerCollider::fsm)
      .Field("speed", &PlayerCollider::speed)
      .Field("ladderCheckHeightOffset", &PlayerCollider::ladderCheckHeightOffset)
      .Field("edgeCheckHeightOffset01", &PlayerCollider::edgeCheckHeightOffset01)
      .Method("setVelocity", &PlayerCollider::setVelocity, {"x", "y"})
      .Method("getLandState", &PlayerCollider::getLandState);
}
