/*
 * Moves a monster by ray casts once per physics step, using the velocity that scripts set. The
 * steps work on a local position, and the transform is written once at the end. Their order
 * matters: the landing rules must settle landState before the snap and the move use it.
 */
#include "src/platformer/MonsterCollider.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

// Discards any velocity assigned before Awake, so scripts have to set theirs later.
void MonsterCollider::Awake() { velocity = {}; }

void MonsterCollider::FixedUpdate() {
  const float dt = engine::Time::deltaTime();
  engine::Vector3 p = transform()->position();
  RaycastMover::WallCheck(p, width / 2, wallMask_.Get(), kWallMargin, false, velocity, leftHit_, rightHit_);
  float highest = 0;
  const bool hit = RaycastMover::GroundCheck(p, heroGroundOffsetH, groundCheckDown, groundMask_.Get(), groundHits_,
                                             highest);
  // The final true lets a positive vy start a rise; MonsterController passes false here.
  RaycastMover::ApplyLandingRules(landState, velocity.y, hit, true);
  // Ground at height 2 puts the monster at 1.9. Requiring GROUNDED keeps a rising monster from
  // being pulled back down by a ground hit.
  if (hit && landState == LandState::GROUNDED) p.y = highest - kSnapDepth;
  RaycastMover::ApplyGravity(velocity.y, gravity, dt, fallingSpeedLimit);
  RaycastMover::Move(p, velocity, landState, dt);
  transform()->set_position(p);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MonsterCollider>("", "MonsterCollider")
      .Base<Behaviour>()
      .Field("fallingSpeedLimit", &MonsterCollider::fallingSpeedLimit)
      .Field("groundCheckDown", &MonsterCollider::groundCheckDown)
      .Field("heroGroundOffsetH", &MonsterCollider::heroGroundOffsetH)
      .Field("landState", &MonsterCollider::landState)
      .Field("gravity", &MonsterCollider::gravity)
      .Field("velocity", &MonsterCollider::velocity)
      .Field("joystickVelocity", &MonsterCollider::joystickVelocity)
      .Field("speed", &MonsterCollider::speed)
      .Field("edgeCheckHeightOffset01", &MonsterCollider::edgeCheckHeightOffset01)
      .Field("width", &MonsterCollider::width)
      .Field("height", &MonsterCollider::height)
      .Method("setVelocity", &MonsterCollider::setVelocity, {"x", "y"});
}
