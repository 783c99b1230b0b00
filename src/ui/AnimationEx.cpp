/*
 * Sets the speed of one named clip state and leaves the others alone.
 */
#include "src/ui/AnimationEx.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClipState.h"

void AnimationEx::SetAnimationSpeed(engine::Animation* ani, const std::string& aniName, float speed) {
  // A non-null pointer may still refer to a destroyed animation, hence both checks before
  // GetState.
  if (!ani || ani->IsDestroyed()) return;
  if (auto state = ani->GetState(aniName)) state->set_speed(speed);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AnimationEx>("", "AnimationEx")
      .Static()
      .Method("SetAnimationSpeed", &AnimationEx::SetAnimationSpeed, {"ani", "aniName", "speed"});
}
