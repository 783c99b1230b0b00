#include "src/ui/AnimationEx.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/Animation.h"

void AnimationEx::SetAnimationSpeed(engine::Animation* ani, const std::string& aniName, float speed) {
  if (!ani || ani->IsDestroyed()) return;
  ani->SetSpeed(aniName, speed);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AnimationEx>("", "AnimationEx")
      .Static()
      .Method("SetAnimationSpeed", &AnimationEx::SetAnimationSpeed, {"ani", "aniName", "speed"});
}
