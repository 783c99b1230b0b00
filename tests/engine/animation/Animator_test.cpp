/*
 * Moves one float parameter through two state ranges and checks which state is current and which
 * sprite the renderer on the same object shows.
 */
#include "engine/animation/Animator.h"

#include <gtest/gtest.h>

#include "engine/assets/Texture2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {
namespace {

TEST(AnimatorTest, ParametersChooseTheStateAndItsFramesShowInTurn) {
  World world;
  Ref<GameObject> go = GameObject::Create("Monster");
  auto* renderer = go->AddComponent<SpriteRenderer>();
  auto* animator = go->AddComponent<Animator>();
  // A parameter that was never set reads 0, which is why adding idle below selects it without a
  // SetFloat call.
  EXPECT_EQ(animator->GetFloat("velocityX"), 0);
  EXPECT_EQ(animator->currentState(), "");
  animator->AddState("idle", "velocityX", -0.5f, 0.5f);
  EXPECT_EQ(animator->currentState(), "idle");  // 0 lies in idle's range
  animator->AddState("run", "velocityX", 0.5f, 100);
  Ref<Texture2D> texture = MakeRef<Texture2D>(4, 4);
  std::string error;
  Ref<Sprite> a = Sprite::Create(texture, Rect(0, 0, 2, 4), {0, 0}, 1, "a", error);
  Ref<Sprite> b = Sprite::Create(texture, Rect(2, 0, 2, 4), {0, 0}, 1, "b", error);
  animator->SetStateFrames("run", {a, b}, 10);
  animator->SetFloat("velocityX", 1);
  EXPECT_EQ(animator->currentState(), "run");
  // The first frame shows as soon as the parameter changes, before any world step.
  EXPECT_EQ(renderer->sprite(), a.get());
  // 0.12 × 10 = 1.2, which is frame index 1.
  world.StepFrames(2, 0.06);  // 0.12 s at 10 frames a second: the second frame
  EXPECT_EQ(renderer->sprite(), b.get());
  animator->SetFloat("velocityX", 200);  // in no range: the state stays
  EXPECT_EQ(animator->currentState(), "run");
  // Going back to idle restarts the state time at 0.
  animator->SetFloat("velocityX", 0);
  EXPECT_EQ(animator->currentState(), "idle");
  EXPECT_EQ(animator->stateTime(), 0);
  EXPECT_EQ(animator->GetFloat("velocityX"), 0);
}

}  // namespace
}  // namespace engine
