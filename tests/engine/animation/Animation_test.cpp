/*
 * Drives a looping and a non-looping clip through one component with fixed world steps, so each
 * expected time follows from frames × step × speed.
 */
#include "engine/animation/Animation.h"

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

TEST(Animation, PlaysOneClipAtATimeAtItsSpeedAndStopsAtTheEndUnlessItLoops) {
  World world;
  tolva::test::LogCapture log;
  auto* anim = GameObject::Create("Anim")->AddComponent<Animation>();
  anim->AddClip(MakeRef<AnimationClip>("open", 1.0f).raw(), "open");
  anim->AddClip(MakeRef<AnimationClip>("spin", 0.5f, WrapMode::Loop).raw(), "spin");
  EXPECT_TRUE(anim->Play("open"));
  anim->GetState("open")->set_speed(2);
  world.StepFrames(3, 0.1);  // 0.6 s of the 1 s clip
  EXPECT_TRUE(anim->IsPlaying("open"));
  EXPECT_NEAR(anim->GetState("open")->time(), 0.6f, 1e-4f);
  // Six frames make 1.2 s of clip time, past the 1 s end, so the non-looping clip stops.
  world.StepFrames(3, 0.1);
  EXPECT_FALSE(anim->isPlaying());

  EXPECT_TRUE(anim->Play("spin"));
  // 0.7 s at normal speed wraps once around the 0.5 s clip, leaving 0.2 s.
  world.StepFrames(7, 0.1);
  EXPECT_TRUE(anim->IsPlaying("spin"));
  EXPECT_NEAR(anim->GetState("spin")->time(), 0.2f, 1e-4f);
  EXPECT_TRUE(anim->Play("open"));
  EXPECT_FALSE(anim->IsPlaying("spin"));

  // An unknown name returns false and logs the test's only error.
  EXPECT_FALSE(anim->Play("missing"));
  EXPECT_EQ(log.Errors().size(), 1u);
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
}

}  // namespace
}  // namespace engine
