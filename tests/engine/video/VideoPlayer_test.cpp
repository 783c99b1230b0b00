#include "engine/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {
namespace {

TEST(VideoPlayer, ALoopingPlayerWrapsItsTimeWhateverTheSpeedOrLength) {
  World world;
  auto* player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
  player->set_isLooping(true);
  struct Case {
    double length;
    float speed;
  } cases[] = {
      {1.0, 25.0f},                                 // several lengths in one frame
      {1e-20, 1.0f},                                // far shorter than a frame's step of time
      {1.0, 1e30f},                                 // a huge speed
      {1.0, std::numeric_limits<float>::infinity()},  // no number of lengths at all
  };
  for (const Case& c : cases) {
    player->set_clip(MakeRef<VideoClip>("clip", c.length).raw());
    player->set_playbackSpeed(c.speed);
    player->Play();
    world.StepFrames(1, 0.1);
    EXPECT_TRUE(player->isPlaying()) << c.length << " " << c.speed;
    EXPECT_GE(player->time(), 0) << c.length << " " << c.speed;
    EXPECT_LT(player->time(), c.length) << c.length << " " << c.speed;
  }
  // The first case lands half a second into the clip (2.5 s of a 1 s loop).
  player->set_clip(MakeRef<VideoClip>("clip", 1.0).raw());
  player->set_playbackSpeed(25);
  world.StepFrames(1, 0.1);
  EXPECT_NEAR(player->time(), 0.5, 1e-6);
}

}  // namespace
}  // namespace engine
