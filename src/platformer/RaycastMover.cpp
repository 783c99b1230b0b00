/*
 * Holds stateless movement steps that work on the caller's position, velocity, landing state and
 * ray hits, all passed by reference. The checks come first in a step, because their hits feed the
 * landing rules and the resulting state decides whether Move applies vertical speed.
 */
#include "src/platformer/RaycastMover.h"

#include "engine/physics2d/LayerMask.h"
#include "engine/render/DebugDraw.h"

namespace RaycastMover {

namespace {
const engine::Color kGroundRayColor(1, 0, 0, 1);
const engine::Color kLeftWallRayColor(0, 0, 1, 1);
const engine::Color kRightWallRayColor(1, 0.92156863f, 0.015686275f, 1);

// Casts into the caller's last hit of this ray, so a ray that meets the same
// collider step after step leaves its reference alone.
bool CastMoverRay(engine::RaycastHit2D& hit, engine::Vector2 from, engine::Vector2 to, int mask,
                  const engine::Color& color, bool draw) {
  if (draw) engine::DebugDraw::DrawLine({from.x, from.y, 0}, {to.x, to.y, 0}, color);
  return engine::Physics2D::LinecastInto(hit, from, to, mask);
}
}  // namespace

int NamedLayerMask::Get() {
  const unsigned now = engine::LayerMask::namesVersion();
  // The stored version starts at the largest unsigned value, so the first call normally looks the
  // mask up.
  if (now != version_) {
    version_ = now;
    mask_ = engine::LayerMask::GetMask({name_});
  }
  return mask_;
}

void WallCheck(engine::Vector3& p, float halfWidth, int mask, float margin, bool stopAtWall, engine::Vector2& velocity,
               engine::RaycastHit2D& left, engine::RaycastHit2D& right) {
  const bool draw = engine::DebugDraw::enabled();
  const engine::Vector2 from{p.x, p.y};
  CastMoverRay(left, from, {p.x - halfWidth, p.y}, mask, kLeftWallRayColor, draw);
  CastMoverRay(right, from, {p.x + halfWidth, p.y}, mask, kRightWallRayColor, draw);
  if (left) {
    p.x = left.point.x + halfWidth + margin;
    if (stopAtWall) velocity.x = 0;
  }
  // Runs after the left push and overwrites it, so with hits on both sides the right wall decides.
  // With a half width of 0.5 and a margin of 0.01, a right hit at 3 gives x = 2.49.
  if (right) {
    p.x = right.point.x - halfWidth - margin;
    if (stopAtWall) velocity.x = 0;
  }
}

bool GroundCheck(const engine::Vector3& p, float offsetH, float down, int mask, engine::RaycastHit2D (&hits)[3],
                 float& highestY) {
  const bool draw = engine::DebugDraw::enabled();
  const float dxs[3] = {0, kSideRayOffset, -kSideRayOffset};
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    const float x = p.x + dxs[i];
    if (!CastMoverRay(hits[i], {x, p.y + offsetH}, {x, p.y - down}, mask, kGroundRayColor, draw)) continue;
    // The first hit replaces whatever the caller passed in, so ground below y = 0 is found
    // correctly too.
    if (!any || hits[i].point.y > highestY) highestY = hits[i].point.y;
    any = true;
  }
  return any;
}

bool ApplyLandingRules(LandState& state, float& vy, bool hit, bool riseOnPositiveVy) {
  const LandState before = state;
  if (vy < 0 && state == LandState::ARISING) state = LandState::FALLING;
  if (state == LandState::FALLING && hit) state = LandState::GROUNDED;
  if (!hit && state == LandState::GROUNDED) {
    // Walked off an edge: the fall starts from rest.
    vy = 0;
    state = LandState::FALLING;
  } else if (vy == 0 && state == LandState::ARISING && hit) {
    // The landing rule above has already run, so landing from here waits for the next call.
    state = LandState::FALLING;
  }
  if (riseOnPositiveVy && vy > 0 && state != LandState::ARISING) state = LandState::ARISING;
  return state == LandState::GROUNDED && before != LandState::GROUNDED;
}

void ApplyGravity(float& vy, float gravity, float dt, float limit) {
  vy -= gravity * dt;
  // The limit is a negative speed: -9.5 less 50 * 0.02 is -10.5, which a limit of -10 cuts to -10.
  if (vy < limit) vy = limit;
}

void Move(engine::Vector3& p, engine::Vector2 velocity, LandState state, float dt) {
  if (velocity.x != 0) p.x += velocity.x * dt;
  // Gravity keeps building vy on the ground, so GROUNDED must be left out or the character would
  // sink.
  if (state == LandState::ARISING || state == LandState::FALLING) p.y += velocity.y * dt;
}

}  // namespace RaycastMover
