/*
 * Drives a monster through its idle, run and fall states on small levels and checks state, speed,
 * height and animator value after counted physics steps. The controller draws from a static random
 * generator, so a test that depends on a draw seeds it, draws the same numbers in the controller's
 * order, and seeds it again. Setting the state clock directly makes a check fall due in the next
 * step instead of after seconds of stepping.
 */
#include "src/platformer/MonsterController.h"

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "src/platformer/NPC.h"
#include "tests/src/platformer/PlatformerFixture.h"

namespace {

class MonsterControllerTest : public tolva::test::PlatformerFixture {
 protected:
  MonsterController* SettledMonster(float x = 0) {
    monster = engine::GameObject::Create("Monster");
    monster->transform()->set_position({x, 0, 0});
    auto look = engine::GameObject::Create("Look");
    look->transform()->SetParent(monster->transform());
    // The animator sits on a child and is added before the controller, so it is already there when
    // the controller starts in the steps below.
    animator = look->AddComponent<engine::Animator>();
    auto* m = monster->AddComponent<MonsterController>();
    Step(3);
    return m;
  }
  // The threshold the next check will draw, without using it up.
  int NextThreshold(uint32_t seed) {
    MonsterController::SetRandomSeed(seed);
    // Integer division turns the drawn 20 to 79 into whole seconds from 2 to 7; a draw of 27 gives
    // 2. Seeding again puts the generator back before that draw.
    const int r = MonsterController::RandomRange(20, 79) / 10;
    MonsterController::SetRandomSeed(seed);
    return r;
  }

  engine::Ref<engine::GameObject> monster;
  engine::Animator* animator = nullptr;
};

TEST_F(MonsterControllerTest, SettlesThroughFallingIntoIdle) {
  Ground(-20, 20, 0);
  MonsterController* m = SettledMonster();
  EXPECT_EQ(m->fsmState, States::Idle);
  EXPECT_EQ(m->landState, LandState::GROUNDED);
  EXPECT_NEAR(monster->transform()->position().y, -0.1f, 1e-6);
  EXPECT_EQ(animator->GetFloat("velocityX"), 0);
}

TEST_F(MonsterControllerTest, LeavesIdleOnlyWhenTheDrawnThresholdIsPassed) {
  Ground(-20, 20, 0);
  MonsterController* m = SettledMonster();
  int left = 0, stayed = 0;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    m->ChangeState(States::Idle);
    const int threshold = NextThreshold(seed);
    // Even with the step's 0.02 s added the clock stays between 2 and 3, so the seed alone decides
    // the outcome.
    m->set_stateTime(2.5f);
    Step();
    // Left in this step exactly when the threshold was 2 seconds.
    EXPECT_EQ(m->fsmState == States::Run, threshold == 2) << "seed " << seed << " threshold " << threshold;
    (m->fsmState == States::Run ? left : stayed) += 1;
  }
  // Both counts must rise, or the loop would have shown one side of the rule alone.
  EXPECT_GT(left, 0);
  EXPECT_GT(stayed, 0);
  // Past 7 seconds every check changes the state.
  for (uint32_t seed = 1; seed < 20; ++seed) {
    MonsterController::SetRandomSeed(seed);
    m->ChangeState(States::Idle);
    m->set_stateTime(7.01f);
    Step();
    EXPECT_EQ(m->fsmState, States::Run);
    m->set_stateTime(7.01f);
    Step();
    EXPECT_EQ(m->fsmState, States::Idle);
  }
}

TEST_F(MonsterControllerTest, RunsLeftWithFiftyOneChancesInAHundredAndStopsAtWalls) {
  Ground(-20, 20, 0);
  Wall(1, 2);
  Wall(-3, -2);
  MonsterController* m = SettledMonster();
  for (uint32_t seed = 1; seed < 30; ++seed) {
    MonsterController::SetRandomSeed(seed);
    MonsterController::RandomRange(20, 79);  // the Idle check
    // Second draw: 0 to 50 means left, which is 51 of 100 values. The draws must stay in the
    // controller's order.
    const int r = MonsterController::RandomRange(0, 99);
    MonsterController::SetRandomSeed(seed);
    m->ChangeState(States::Idle);
    m->set_stateTime(8);
    Step();
    ASSERT_EQ(m->fsmState, States::Run);
    EXPECT_FLOAT_EQ(m->velocity().x, r <= 50 ? -2 : 2) << "r " << r;
    EXPECT_EQ(animator->GetFloat("velocityX"), 1);
  }
  // Running into the wall: stopped, still running until its time is up.
  m->set_stateTime(0);
  // 100 steps are 2 s, so speed 2 covers up to 4 units, more than the 3 between the walls. The
  // last seed decides which wall is met, hence the two accepted positions, 0.75 and -1.75.
  Step(100);
  EXPECT_EQ(m->fsmState, States::Run);
  EXPECT_FLOAT_EQ(m->velocity().x, 0);
  const float x = monster->transform()->position().x;
  EXPECT_TRUE(std::abs(x - (1 - 0.25f)) < 1e-4 || std::abs(x - (-2 + 0.25f)) < 1e-4) << x;
}

TEST_F(MonsterControllerTest, FallsOffALedgeKeepingItsSpeedAndLandsIntoIdle) {
  Ground(-20, 1, 0);
  Ground(-20, 20, -3);
  MonsterController* m = SettledMonster(0.5f);
  // Running right (r > 50) until off the ledge.
  for (uint32_t seed = 1;; ++seed) {
    MonsterController::SetRandomSeed(seed);
    MonsterController::RandomRange(20, 79);
    // Looks for a seed whose second draw sends the monster right, then seeds again so that the
    // controller receives those same two draws.
    if (MonsterController::RandomRange(0, 99) > 50) {
      MonsterController::SetRandomSeed(seed);
      break;
    }
  }
  m->set_stateTime(8);
  Step();
  ASSERT_FLOAT_EQ(m->velocity().x, 2);
  // Restarts the run's clock so that the run does not end before the ledge.
  m->set_stateTime(0);
  for (int i = 0; i < 100 && m->fsmState != States::Falling; ++i) Step();
  ASSERT_EQ(m->fsmState, States::Falling);
  EXPECT_FLOAT_EQ(m->velocity().x, 2);  // a falling monster keeps going
  for (int i = 0; i < 100 && m->fsmState == States::Falling; ++i) Step();
  EXPECT_EQ(m->fsmState, States::Idle);
  EXPECT_EQ(m->landState, LandState::GROUNDED);
  EXPECT_FLOAT_EQ(m->velocity().x, 0);
  EXPECT_EQ(animator->GetFloat("velocityX"), 0);
  EXPECT_NEAR(monster->transform()->position().y, -3.1f, 1e-5);
}

TEST_F(MonsterControllerTest, AnArisingSetByAScriptGivesIdleBackWithoutAJump) {
  Ground(-20, 20, 0);
  MonsterController* m = SettledMonster();
  const float y = monster->transform()->position().y;
  m->fsmState = States::Arising;
  Step();
  EXPECT_EQ(m->fsmState, States::Idle);
  EXPECT_EQ(m->landState, LandState::GROUNDED);
  EXPECT_FLOAT_EQ(monster->transform()->position().y, y);
}

TEST_F(MonsterControllerTest, FallsNoFasterThanItsLimit) {
  MonsterController* m = SettledMonster();
  Step(200);
  EXPECT_FLOAT_EQ(m->velocity().y, -50);
}

TEST_F(MonsterControllerTest, TheSameSeedRepeatsTheSameWalk) {
  Ground(-50, 50, 0);
  auto walk = [&] {
    MonsterController::SetRandomSeed(5);
    MonsterController* m = SettledMonster();
    std::vector<float> xs;
    for (int i = 0; i < 1500; ++i) {
      Step();
      xs.push_back(m->transform()->position().x);
    }
    // The generator is static, so the first monster must be gone before the second walk, or its
    // draws would mix in and change the path.
    engine::Object::DestroyImmediate(monster.get());
    return xs;
  };
  const std::vector<float> first = walk();
  EXPECT_EQ(first, walk());
  EXPECT_NE(first.front(), first.back());  // it did wander
}

TEST(NPCTest, CarriesItsData) {
  engine::World world;
  auto go = engine::GameObject::Create("Npc");
  NPC* npc = go->AddComponent<NPC>();
  npc->Id = 3;
  npc->param = {"shop", "2"};
  EXPECT_EQ(go->GetComponent<NPC>()->param[0], "shop");
}

}  // namespace
