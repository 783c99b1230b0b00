/*
 * Drives one AudioEffect on a real GameObject through a World stepped by hand. SetParm reserves
 * the player and stores its loop flag, placement and finish handler, Play hands it a clip, and a
 * later frame step notices the end and calls the handler. The tests log those calls in calls_, so
 * both their number and their frame can be checked.
 */
#include "src/audio/AudioEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/World.h"

namespace {

using namespace engine;

// A power of two is exact in binary, so 16 steps add up to exactly 0.25 s, the length of the clip.
constexpr double kDt = 1.0 / 64;

class AudioEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go_ = GameObject::Create("objSound");
    player_ = go_->AddComponent<AudioEffect>();
    player_->Init(0.5f, 30);
  }
  // 0.25 s at 64 Hz: 16 frames of kDt.
  static Ref<AudioClip> Clip() { return MakeRef<AudioClip>("tone", 1, 64, std::vector<float>(16, 0.5f)); }
  AudioSource* source() const { return player_->audioSource(); }

  // Declared first, so the world is built before the reference to the object and destroyed after
  // it.
  World world_;
  Ref<GameObject> go_;
  AudioEffect* player_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(AudioEffectTest, InitAddsAQuietLinearSourceOnce) {
  ASSERT_NE(source(), nullptr);
  EXPECT_EQ(source()->gameObject(), go_.get());
  EXPECT_FALSE(source()->playOnAwake());
  EXPECT_FALSE(source()->isPlaying());
  EXPECT_FLOAT_EQ(source()->volume(), 0.5f);
  EXPECT_FLOAT_EQ(source()->maxDistance(), 30);
  EXPECT_EQ(source()->rolloffMode(), AudioRolloffMode::Linear);
  EXPECT_TRUE(player_->IsPlayFinish());
  // A second Init must set up the source it already has; the count below stays at one.
  player_->Init(0.25f, 10);
  EXPECT_EQ(go_->GetComponents<AudioSource>().size(), 1u);
  EXPECT_FLOAT_EQ(source()->volume(), 0.25f);
}

TEST_F(AudioEffectTest, SetParmMakesThePlayerBusyAndPlacesIt) {
  player_->SetParm(true, true, {3, 4, 5}, nullptr);
  // Busy starts with SetParm, before any Play, so a reserved player can't be taken twice.
  EXPECT_FALSE(player_->IsPlayFinish());
  EXPECT_TRUE(source()->loop());
  EXPECT_FLOAT_EQ(source()->spatialBlend(), 1);
  EXPECT_EQ(go_->transform()->position(), Vector3(3, 4, 5));
  player_->SetParm(false, false, {}, nullptr);
  EXPECT_FALSE(source()->loop());
  EXPECT_FLOAT_EQ(source()->spatialBlend(), 0);
}

TEST_F(AudioEffectTest, FinishHandlerRunsOnceWhenTheClipEnds) {
  player_->SetParm(false, false, {}, [&] { calls_.push_back("done"); });
  player_->Play(Clip());
  // 15 frames are 0.234375 s, just short of the end; the 16th reaches 0.25 s.
  world_.StepFrames(15, kDt);
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(player_->IsPlayFinish());
  world_.Step(kDt);
  EXPECT_EQ(calls_, std::vector<std::string>{"done"});
  EXPECT_TRUE(player_->IsPlayFinish());
  EXPECT_FALSE(player_->cbFinish);
  world_.StepFrames(20, kDt);
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(AudioEffectTest, LoopingNeverFinishesAndStopEndsItWithoutTheHandler) {
  player_->SetParm(true, false, {}, [&] { calls_.push_back("done"); });
  player_->Play(Clip());
  // 100 frames are 1.5625 s, more than six runs of the clip.
  world_.StepFrames(100, kDt);
  EXPECT_FALSE(player_->IsPlayFinish());
  player_->Stop();
  EXPECT_TRUE(player_->IsPlayFinish());
  EXPECT_FALSE(source()->isPlaying());
  world_.StepFrames(5, kDt);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(player_->cbFinish);  // neither called nor cleared
}

TEST_F(AudioEffectTest, PausedPlayerStaysBusyAndContinueResumesWhereItWas) {
  player_->SetParm(false, false, {}, [&] { calls_.push_back("done"); });
  player_->Play(Clip());
  world_.StepFrames(4, kDt);
  player_->Pause();
  EXPECT_TRUE(player_->isPause);
  world_.StepFrames(50, kDt);
  EXPECT_FALSE(player_->IsPlayFinish());
  EXPECT_TRUE(calls_.empty());
  player_->Continue();
  EXPECT_FALSE(player_->isPause);
  // Four frames ran before the pause, 4/64 = 0.0625 s; the 50 paused frames added nothing.
  EXPECT_FLOAT_EQ(source()->time(), 0.0625f);
  // 4 + 11 = 15 frames played, so the next step is the one that ends the clip.
  world_.StepFrames(11, kDt);
  EXPECT_TRUE(calls_.empty());
  world_.Step(kDt);
  EXPECT_EQ(calls_, std::vector<std::string>{"done"});
  // Pause does nothing to a source that isn't playing; Continue starts it again.
  player_->Pause();
  EXPECT_FALSE(player_->isPause);
  player_->Continue();
  EXPECT_TRUE(source()->isPlaying());
}

TEST_F(AudioEffectTest, NothingToPlayIsReportedFinishedInTheNextFrame) {
  player_->SetParm(false, false, {}, [&] { calls_.push_back("done"); });
  // With no clip the handler still waits for a frame, so it doesn't run inside the caller's own
  // Play call.
  player_->Play(nullptr);
  EXPECT_TRUE(calls_.empty());
  world_.Step(kDt);
  EXPECT_EQ(calls_, std::vector<std::string>{"done"});
}

TEST_F(AudioEffectTest, AHandlerThatReusesItsPlayerKeepsTheNewHandler) {
  // The handler sets up its own player again while it is running. The old handler therefore has to
  // be taken out before the call: clearing cbFinish afterwards would wipe out "second".
  player_->SetParm(false, false, {}, [&] {
    calls_.push_back("first");
    ASSERT_TRUE(player_->IsPlayFinish());  // free, so it can be handed out again
    player_->SetParm(false, false, {}, [&] { calls_.push_back("second"); });
    player_->Play(Clip());
  });
  player_->Play(Clip());
  world_.StepFrames(16, kDt);
  EXPECT_EQ(calls_, std::vector<std::string>{"first"});
  EXPECT_FALSE(player_->IsPlayFinish());
  ASSERT_TRUE(player_->cbFinish);
  world_.StepFrames(16, kDt);
  EXPECT_EQ(calls_, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
