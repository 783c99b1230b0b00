/*
 * Plays key presses, joystick values and direct calls into a player standing on wide ground and
 * checks its state, speed, facing and skeleton animation. A key fed to the input applies after the
 * physics step of the next frame, so its effect shows after two frames, while a joystick value set
 * directly acts in the next step. Gravity takes 1 from the vertical speed in each step, which is
 * why the expected jump speeds are one below the value set.
 */
#include "src/platformer/PlayerController.h"

#include <gtest/gtest.h>

#include "engine/skeleton/SkeletonAnimation.h"
#include "tests/src/platformer/PlatformerFixture.h"
#include "tests/support/LogCapture.h"

namespace {

class PlayerControllerTest : public tolva::test::PlatformerFixture {
 protected:
  // A player with its skeleton on a child, settled onto ground at y = 0.
  PlayerController* SettledPlayer() {
    Ground(-50, 50, 0);
    player = engine::GameObject::Create("Player");
    auto body = engine::GameObject::Create("Body");
    body->transform()->SetParent(player->transform());
    // Added before the controller, so the skeleton is in place when the steps below start it.
    skeleton = body->AddComponent<engine::SkeletonAnimation>();
    auto* c = player->AddComponent<PlayerController>();
    Step(3);
    return c;
  }
  engine::Vector3 Pos() const { return player->transform()->position(); }
  // Presses Space now: the physics step of the frame after next sees it.
  void Jump() {
    Tap(SDLK_SPACE);
    Step();
  }

  engine::Ref<engine::GameObject> player;
  engine::SkeletonAnimation* skeleton = nullptr;
};

TEST_F(PlayerControllerTest, StartsFallingAndLandsIntoIdle) {
  PlayerController* c = SettledPlayer();
  EXPECT_EQ(c->fsmState, States::Idle);
  EXPECT_EQ(c->landState, LandState::GROUNDED);
  EXPECT_NEAR(Pos().y, -0.05f, 1e-6);
  EXPECT_EQ(skeleton->CurrentAnimationName(0), "idle");
  EXPECT_TRUE(skeleton->CurrentLoop(0));
}

TEST_F(PlayerControllerTest, JumpsFromTheGroundAreExactAndAirJumpsAddWhileRising) {
  PlayerController* c = SettledPlayer();
  Step(20);
  ASSERT_LT(c->velocity().y, -10);  // standing, vy runs down
  const float y0 = Pos().y;
  Jump();  // the frame that applies the key runs its physics step before it
  Step();
  EXPECT_EQ(c->fsmState, States::Arising);
  EXPECT_EQ(c->landState, LandState::ARISING);
  EXPECT_EQ(c->jumpNumber(), 1);
  // The run-down speed, below -10, is replaced rather than added to: 6 - 1 = 5, and the step moves
  // 0.1.
  EXPECT_FLOAT_EQ(c->velocity().y, 6 - 1);  // exactly jumpHeight, less this step's gravity
  EXPECT_NEAR(Pos().y, y0 + 5 * 0.02f, 1e-5);
  EXPECT_EQ(skeleton->CurrentAnimationName(0), "walk");
  EXPECT_FALSE(skeleton->CurrentLoop(0));

  Jump();  // still rising: the air jump adds to the rise
  // Read after the frame that applies the key: vy goes 5, 4, then 4 + 6 - 1 = 9.
  const float vyBefore = c->velocity().y;
  Step();
  EXPECT_EQ(c->jumpNumber(), 2);
  EXPECT_FLOAT_EQ(c->velocity().y, vyBefore + 6 - 1);
  Jump();  // no jumps left
  const float vyThen = c->velocity().y;
  Step();
  EXPECT_EQ(c->jumpNumber(), 2);
  // The third press changes nothing, so vy drops by gravity alone, from 8 to 7.
  EXPECT_FLOAT_EQ(c->velocity().y, vyThen - 1);

  for (int i = 0; i < 100 && c->fsmState != States::Idle; ++i) Step();
  EXPECT_EQ(c->fsmState, States::Idle);
  EXPECT_EQ(c->jumpNumber(), 0);  // landing gives the jumps back
  EXPECT_EQ(c->velocity(), engine::Vector2(0, -1));  // zeroed by Idle's entry, then one step of gravity
}

TEST_F(PlayerControllerTest, DoubleJumpsKeepWorkingAfterLanding) {
  PlayerController* c = SettledPlayer();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Jump();
    Step();
    ASSERT_EQ(c->jumpNumber(), 1);
    Jump();
    Step();
    EXPECT_EQ(c->jumpNumber(), 2);
    // Two jumps give 9 here; a single one could not exceed 6, so this proves that the second was
    // added.
    EXPECT_GT(c->velocity().y, 6);
    for (int i = 0; i < 200 && c->fsmState != States::Idle; ++i) Step();
    ASSERT_EQ(c->fsmState, States::Idle);
  }
}

TEST_F(PlayerControllerTest, AJumpFromFallingNeedsJumpsLeft) {
  PlayerController* c = SettledPlayer();
  player->transform()->set_position({0, 3, 0});  // off the ground: walked off, say
  Step(2);
  ASSERT_EQ(c->fsmState, States::Falling);
  Jump();
  Step();
  EXPECT_EQ(c->fsmState, States::Arising);
  // The fall itself uses up no jump, so this one counts as the first.
  EXPECT_EQ(c->jumpNumber(), 1);
  EXPECT_FLOAT_EQ(c->velocity().y, 6 - 1);  // a falling vy is replaced, not added to
}

TEST_F(PlayerControllerTest, WalksTurnsAndStopsWithTheAxis) {
  PlayerController* c = SettledPlayer();
  Key(SDLK_RIGHT, true);
  Step(2);
  EXPECT_EQ(c->fsmState, States::WALK);
  // The step that enters WALK comes first; the speed is checked one step later.
  Step();
  EXPECT_FLOAT_EQ(c->velocity().x, 7);
  EXPECT_FLOAT_EQ(player->transform()->localScale().x, 1);
  EXPECT_EQ(skeleton->CurrentAnimationName(0), "walk");
  const float x = Pos().x;
  Step();
  EXPECT_NEAR(Pos().x, x + 7 * 0.02f, 1e-5);
  Key(SDLK_RIGHT, false);
  // Release and press arrive in the same frame, so the axis swings from right to left with no rest
  // between.
  Key(SDLK_a, true);
  Step(2);
  EXPECT_FLOAT_EQ(player->transform()->localScale().x, -1);
  EXPECT_FLOAT_EQ(c->velocity().x, -7);
  Key(SDLK_a, false);
  Step(2);
  EXPECT_EQ(c->fsmState, States::Idle);
  EXPECT_FLOAT_EQ(c->velocity().x, 0);
  EXPECT_FLOAT_EQ(player->transform()->localScale().x, -1);  // no input: the facing stays
  EXPECT_EQ(skeleton->CurrentAnimationName(0), "idle");
}

TEST_F(PlayerControllerTest, InTheAirTheTakeOffSpeedIsKeptUntilLanding) {
  PlayerController* c = SettledPlayer();
  Key(SDLK_RIGHT, true);
  Step(3);
  Jump();
  Step();
  ASSERT_EQ(c->fsmState, States::Arising);
  Key(SDLK_RIGHT, false);
  Step();
  // The key is up by now, yet the speed of 7 must hold in each step in the air. Landing is seen
  // first; Idle and the zero speed are checked after one more step.
  for (int i = 0; i < 100 && c->landState != LandState::GROUNDED; ++i) {
    ASSERT_FLOAT_EQ(c->velocity().x, 7);
    Step();
  }
  Step();
  EXPECT_EQ(c->fsmState, States::Idle);
  EXPECT_FLOAT_EQ(c->velocity().x, 0);
}

TEST_F(PlayerControllerTest, JumpingWhileWalkingKeepsTheWalkLooping) {
  PlayerController* c = SettledPlayer();
  Key(SDLK_RIGHT, true);
  Step(3);
  ASSERT_TRUE(skeleton->CurrentLoop(0));
  Jump();
  Step();
  ASSERT_EQ(c->fsmState, States::Arising);
  EXPECT_EQ(skeleton->CurrentAnimationName(0), "walk");
  EXPECT_TRUE(skeleton->CurrentLoop(0));  // the same name is not started again
}

TEST_F(PlayerControllerTest, ScriptStatesStopTheStateUpdatesButNotTheFall) {
  PlayerController* c = SettledPlayer();
  c->fsmState = States::Dash;
  player->transform()->set_position({0, 2, 0});
  Key(SDLK_RIGHT, true);
  // 1.2 s is ample for the fall of 2 units. Gravity, landing and facing go on in Dash, but the
  // held key gives no speed.
  Step(60);
  EXPECT_EQ(c->fsmState, States::Dash);
  EXPECT_EQ(c->landState, LandState::GROUNDED);
  EXPECT_NEAR(Pos().y, -0.05f, 1e-6);
  EXPECT_FLOAT_EQ(Pos().x, 0);  // nothing set a speed
  EXPECT_FLOAT_EQ(player->transform()->localScale().x, 1);  // but it turned
}

TEST_F(PlayerControllerTest, OnJumpLogsAndJumpsUnlessAlreadyRising) {
  PlayerController* c = SettledPlayer();
  tolva::test::LogCapture log;
  c->onJump(7);
  EXPECT_TRUE(log.Contains("7"));
  EXPECT_EQ(c->fsmState, States::Arising);
  EXPECT_EQ(c->jumpNumber(), 1);
  c->onJump(8);
  EXPECT_TRUE(log.Contains("8"));
  EXPECT_EQ(c->jumpNumber(), 1);
  // No step has run since the call, so gravity has taken nothing from the 6, and the second call
  // added nothing.
  EXPECT_FLOAT_EQ(c->velocity().y, 6);
}

TEST_F(PlayerControllerTest, TheJoystickSelectsWalkingAndRunning) {
  PlayerController* c = SettledPlayer();
  c->set_joystickVelocity({0.5f, 0});
  Step();
  EXPECT_EQ(c->fsmState, States::WALK);
  // Exactly 1 selects Run; the smaller values below go to WALK, even coming from Run.
  c->set_joystickVelocity({1, 0});
  Step();
  EXPECT_EQ(c->fsmState, States::Run);
  EXPECT_FLOAT_EQ(c->velocity().x, 7);
  c->set_joystickVelocity({-0.5f, 0});
  Step();
  EXPECT_EQ(c->fsmState, States::WALK);
  c->set_joystickVelocity({0.8f, 0});  // not exactly 1: walking stays
  Step();
  EXPECT_EQ(c->fsmState, States::WALK);
  // Speed scales with the stick: 0.8 * 7 = 5.6.
  EXPECT_FLOAT_EQ(c->velocity().x, 0.8f * 7);
}

}  // namespace
