#pragma once
// The ray-cast movement that the character movers and controllers share:
// wall rays, the three ground rays, the landing rules, gravity with a
// fall-speed limit, and the move. Each caller runs the parts in its own
// order with its own layers, margins and snap depth.
//
// Rays run against one named layer each; the mask is looked up again only
// when the world's layer names change.
#include <string>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/physics2d/Physics2D.h"
#include "src/platformer/LandState.h"

namespace RaycastMover {

// The mask of one layer name, kept until the layer names change.
class NamedLayerMask {
 public:
  explicit NamedLayerMask(std::string name) : name_(std::move(name)) {}
  int Get();

 private:
  std::string name_;
  int mask_ = 0;
  unsigned version_ = ~0u;
};

inline constexpr float kSideRayOffset = 0.2f;

// Casts the left then the right wall ray from `p` (both from the position at
// the start of the check) and pushes `p.x` out of what they hit: a left hit
// puts it at hit.x + halfWidth + margin, then a right hit at
// hit.x - halfWidth - margin. With `stopAtWall` a hit also zeroes vx.
void WallCheck(engine::Vector3& p, float halfWidth, int mask, float margin, bool stopAtWall, engine::Vector2& velocity,
               engine::RaycastHit2D& left, engine::RaycastHit2D& right);

// Casts the centre, right and left ground rays (dx 0, +0.2, -0.2) from
// `offsetH` above `p` to `down` below it; true when any hit, with the
// highest hit point's y in `highestY`.
bool GroundCheck(const engine::Vector3& p, float offsetH, float down, int mask, engine::RaycastHit2D (&hits)[3],
                 float& highestY);

// The landing rules, in order, each seeing the one before: ARISING with
// vy < 0 falls; FALLING with a hit lands; GROUNDED without a hit walks off
// (vy = 0, FALLING, and the next rule is skipped); otherwise ARISING with
// vy exactly 0 and a hit falls; with `riseOnPositiveVy`, vy > 0 turns any
// other state ARISING. Returns true when the state became GROUNDED here.
bool ApplyLandingRules(LandState& state, float& vy, bool hit, bool riseOnPositiveVy);

// vy -= gravity * dt, not below `limit`.
void ApplyGravity(float& vy, float gravity, float dt, float limit);

// Adds vx * dt to x when vx is not 0, and vy * dt to y while ARISING or FALLING.
void Move(engine::Vector3& p, engine::Vector2 velocity, LandState state, float dt);

}  // namespace RaycastMover
