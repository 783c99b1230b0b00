#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace engine;

constexpr double kDt = 1.0 / 64;  // exact in binary, so clip ends land on frames

class AudioSourceTest : public ::testing::Test {
 protected:
  // A mono clip of `seconds` at 64 Hz: one frame of samples per step.
  static Ref<AudioClip> Clip(double seconds) {
    return MakeRef<AudioClip>("tone", 1, 64, std::vector<float>(static_cast<size_t>(seconds * 64), 0.5f));
  }
  AudioSource* NewSource(Ref<AudioClip> clip) {
    Ref<GameObject> go = GameObject::Create("speaker");
    AudioSource* s = go->AddComponent<AudioSource>();
    s->set_clip(std::move(clip));
    return s;
  }

  World world;
  tolva::test::LogCapture log;
};

TEST_F(AudioSourceTest, PlaysForTheClipLengthOfWorldTimeThenStopsAtTheStart) {
  AudioSource* s = NewSource(Clip(0.25));  // 16 frames
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
  world.StepFrames(4, kDt);
  EXPECT_FLOAT_EQ(s->time(), 0.0625f);
  world.StepFrames(11, kDt);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.234375f);
  world.Step(kDt);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
  // Time scale doesn't slow sound down.
  world.time().timeScale = 0;
  s->Play();
  world.StepFrames(16, kDt);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, LoopingWrapsAndTurningLoopOffLetsItEnd) {
  AudioSource* s = NewSource(Clip(0.25));
  s->set_loop(true);
  s->Play();
  world.StepFrames(40, kDt);  // 2.5 lengths
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.125f);
  s->set_loop(false);  // from the present position to the end: 8 more frames
  world.StepFrames(7, kDt);
  EXPECT_TRUE(s->isPlaying());
  world.Step(kDt);
  EXPECT_FALSE(s->isPlaying());
  // A clip that ran out doesn't come back when looping is switched on again.
  s->set_loop(true);
  world.Step(kDt);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionUnPauseGoesOnPlayAndStopStartOver) {
  AudioSource* s = NewSource(Clip(0.25));
  s->Play();
  world.StepFrames(4, kDt);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  world.StepFrames(100, kDt);
  EXPECT_FLOAT_EQ(s->time(), 0.0625f);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  world.StepFrames(11, kDt);
  EXPECT_TRUE(s->isPlaying());  // 4 + 11 of 16 frames
  world.Step(kDt);
  EXPECT_FALSE(s->isPlaying());

  s->Play();
  world.StepFrames(4, kDt);
  s->Pause();
  s->Play();  // from the start, not from the pause
  EXPECT_FLOAT_EQ(s->time(), 0);
  world.StepFrames(4, kDt);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
  s->UnPause();  // nothing to resume
  EXPECT_FALSE(s->isPlaying());
  s->Pause();  // not playing: stays stopped
  EXPECT_FALSE(s->isPaused());
}

TEST_F(AudioSourceTest, SeekingClipChangesAndRefusals) {
  AudioSource* s = NewSource(Clip(0.25));
  s->set_time(0.125f);  // while stopped: where Play starts
  s->Play();
  EXPECT_FLOAT_EQ(s->time(), 0.125f);
  world.StepFrames(8, kDt);
  EXPECT_FALSE(s->isPlaying());
  for (float bad : {-1.0f, 99.0f, std::numeric_limits<float>::quiet_NaN()}) {
    s->set_time(bad);
    EXPECT_GE(s->time(), 0.0f) << bad;
    EXPECT_LE(s->time(), 0.25f) << bad;
  }

  s->Play();
  s->set_clip(Clip(1));  // another clip stops the source
  EXPECT_FALSE(s->isPlaying());

  s->set_clip(nullptr);
  s->Play();  // no clip: nothing
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log.Messages().empty());

  s->set_clip(Clip(1));
  s->Play();
  s->set_enabled(false);  // disabling stops
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
  s->set_playOnAwake(true);
  s->set_enabled(true);  // plays on enable with playOnAwake
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, SettingsStayInRange) {
  AudioSource* s = NewSource(Clip(1));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, volume;
  } cases[] = {{0.25f, 0.25f}, {-3, 0}, {7, 1}, {nan, 0}};
  for (const Case& c : cases) {
    s->set_volume(c.in);
    s->set_spatialBlend(c.in);
    EXPECT_FLOAT_EQ(s->volume(), c.volume) << c.in;
    EXPECT_FLOAT_EQ(s->spatialBlend(), c.volume) << c.in;
  }
  s->set_maxDistance(-5);
  s->set_minDistance(nan);
  EXPECT_FLOAT_EQ(s->maxDistance(), 0);
  EXPECT_FLOAT_EQ(s->minDistance(), 0);
}

TEST_F(AudioSourceTest, LinearFalloffFromMinToMaxDistance) {
  AudioSource* s = NewSource(Clip(1));
  s->set_rolloffMode(AudioRolloffMode::Linear);
  s->set_minDistance(1);
  s->set_maxDistance(200);
  struct Case {
    float distance, gain;
  } cases[] = {{0, 1}, {1, 1}, {100.5f, 0.5f}, {150.25f, 0.25f}, {200, 0}, {1000, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(s->DistanceGain(c.distance), c.gain) << c.distance;
  // No room between the two distances: full inside, silent outside, no division by zero.
  s->set_maxDistance(1);
  EXPECT_FLOAT_EQ(s->DistanceGain(0.5f), 1);
  EXPECT_FLOAT_EQ(s->DistanceGain(1.5f), 0);

  s->set_rolloffMode(AudioRolloffMode::Logarithmic);
  s->set_minDistance(2);
  s->set_maxDistance(8);
  EXPECT_FLOAT_EQ(s->DistanceGain(4), 0.5f);
  EXPECT_FLOAT_EQ(s->DistanceGain(100), 0.25f);  // held from maxDistance on
}

TEST_F(AudioSourceTest, ListenerHearsFlatSoundsFullyAndPositionalOnesByDistance) {
  AudioSource* s = NewSource(Clip(1));
  s->set_rolloffMode(AudioRolloffMode::Linear);
  s->set_maxDistance(201);
  s->set_volume(0.8f);
  s->transform()->set_position({101, 0, 0});
  s->Play();
  EXPECT_FLOAT_EQ(s->audibleVolume(), 0);  // no listener: nothing is heard

  Ref<GameObject> ears = GameObject::Create("ears");
  AudioListener* listener = ears->AddComponent<AudioListener>();
  EXPECT_EQ(AudioListener::Active(), listener);
  struct Case {
    float blend, heard;
  } cases[] = {{0, 0.8f}, {1, 0.4f}, {0.5f, 0.6f}};
  for (const Case& c : cases) {
    s->set_spatialBlend(c.blend);
    EXPECT_FLOAT_EQ(s->audibleVolume(), c.heard) << c.blend;
  }
  // The listener moves with its object; a disabled one hears nothing.
  ears->transform()->set_position({152, 0, 0});
  s->set_spatialBlend(1);
  EXPECT_FLOAT_EQ(s->audibleVolume(), 0.6f);
  listener->set_enabled(false);
  EXPECT_EQ(AudioListener::Active(), nullptr);
  EXPECT_FLOAT_EQ(s->audibleVolume(), 0);
  listener->set_enabled(true);
  s->Pause();
  EXPECT_FLOAT_EQ(s->audibleVolume(), 0);
}

}  // namespace
