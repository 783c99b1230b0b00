/*
 * Steps bare player and monster colliders through landing, jumping, ledges and walls and compares
 * positions and speeds with hand-worked values. Gravity takes 1 from the vertical speed per 0.02 s
 * step, and the move that follows uses the reduced speed. Position and landing state are read
 * straight after the steps, so the number of steps before a check is part of what is tested.
 */
#include "src/platformer/PlayerCollider.h"

#include <gtest/gtest.h>

#include "engine/physics2d/CapsuleCollider2D.h"
#include "src/platformer/MonsterCollider.h"
#include "tests/src/platformer/PlatformerFixture.h"

namespace {

class PlayerColliderTest : public tolva::test::PlatformerFixture {
 protected:
  PlayerCollider* Player(float x, float y) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Player");
    go->transform()->set_position({x, y, 0});
    go->AddComponent<engine::CapsuleCollider2D>()->set_size({0.5f, 1.25f});  // half width 0.25
    return go->AddComponent<PlayerCollider>();
  }
  float Y(engine::Component* c) { return c->transform()->position().y; }
  float X(engine::Component* c) { return c->transform()->position().x; }
};

TEST_F(PlayerColliderTest, ANewPlayerOnTheGroundLandsInTwoStepsAndThenKeepsItsHeight) {
  Ground(-5, 5, 0);
  PlayerCollider* p = Player(0, 0);
  Step();  // the frame that starts it runs no physics step for it yet
  EXPECT_EQ(p->landState, LandState::ARISING);
  Step();
  EXPECT_EQ(p->landState, LandState::FALLING);
  Step();
  EXPECT_EQ(p->landState, LandState::GROUNDED);
  const float standing = Y(p);
  EXPECT_NEAR(standing, -PlayerCollider::kSnapDepth, 1e-6);
  for (int i = 0; i < 50; ++i) {
    Step();
    // Exact equality, so that even a tiny drift per step fails.
    ASSERT_EQ(Y(p), standing) << "step " << i;
  }
  EXPECT_FLOAT_EQ(p->velocity.y, p->fallingSpeedLimit);  // gravity runs down while standing
}

TEST_F(PlayerColliderTest, AJumpRisesByItsSpeedLessOneStepOfGravity) {
  Ground(-5, 5, 0);
  PlayerCollider* p = Player(0, 0);
  Step(5);
  ASSERT_EQ(p->landState, LandState::GROUNDED);
  const float y0 = Y(p);
  p->setVelocity(0, 8);
  Step();
  EXPECT_EQ(p->landState, LandState::ARISING);
  // Speed 8 loses 1 before the move, so the step rises 7 * 0.02 = 0.14.
  EXPECT_NEAR(Y(p) - y0, (8 - 50 * 0.02f) * 0.02f, 1e-5);
  EXPECT_FLOAT_EQ(p->velocity.y, 7);
  // Up, over the top and down again onto the ground.
  for (int i = 0; i < 60 && p->landState != LandState::GROUNDED; ++i) Step();
  EXPECT_EQ(p->landState, LandState::GROUNDED);
  EXPECT_NEAR(Y(p), -0.05f, 1e-6);
}

TEST_F(PlayerColliderTest, WalkingOffALedgeFallsFromRest) {
  Ground(-5, 0, 0);
  PlayerCollider* p = Player(-1, 0);
  Step(3);
  ASSERT_EQ(p->landState, LandState::GROUNDED);
  p->setVelocity(5, 0);
  // Until the left ground ray (x - 0.2) leaves the ledge.
  float y0 = Y(p);
  for (int i = 0; i < 100 && p->landState == LandState::GROUNDED; ++i) {
    // Read before each step, so after the loop it holds the last height on the ground.
    y0 = Y(p);
    Step();
  }
  EXPECT_GT(X(p), 0.2f);
  // The first step without ground resets vy, then gravity acts once.
  EXPECT_EQ(p->landState, LandState::FALLING);
  // Standing had let vy run down, so without the reset the fall would start much faster. The two
  // steps move 0.02 and then 0.04, 0.06 in all.
  EXPECT_FLOAT_EQ(p->velocity.y, -1);
  EXPECT_NEAR(Y(p), y0 - 0.02f, 1e-6);
  Step();
  EXPECT_FLOAT_EQ(p->velocity.y, -2);
  EXPECT_NEAR(Y(p), y0 - 0.06f, 1e-6);
}

TEST_F(PlayerColliderTest, WallsPushOutAndTheRightWallWinsWhenBothHit) {
  Ground(-5, 5, 0);
  Wall(1, 2);
  PlayerCollider* p = Player(0, 0);
  p->setVelocity(5, 0);
  Step(40);
  EXPECT_NEAR(X(p), 1 - 0.25f - 0.01f + 5 * 0.02f, 1e-4);  // pushed out, then one step's move into it
  p->setVelocity(0, 0);
  Step();
  // With no speed the push out is all that is left: 0.74.
  EXPECT_NEAR(X(p), 1 - 0.25f - 0.01f, 1e-5);

  Wall(-1, 0.9f);  // both rays hit: left face at 0.9, right at 1
  // In the 0.1 gap both walls want to push. The result 0.74 lies left of the right wall, inside
  // the other one, which shows whose push counts.
  p->transform()->set_position({0.95f, 0, 0});
  Step();
  EXPECT_NEAR(X(p), 1 - 0.25f - 0.01f, 1e-5);
}

TEST_F(PlayerColliderTest, Fsm6And7FreezeTheMoverButNotItsLandingRulesOrGravity) {
  Ground(-5, 5, 0);
  for (int fsm : {6, 7}) {
    SCOPED_TRACE(fsm);
    PlayerCollider* p = Player(0, 2);
    p->fsm = fsm;
    p->setVelocity(3, 0);
    // The first frame runs no physics step for the new player, so ten steps of 1 bring vy to -10
    // while x and y stay put.
    Step(11);
    EXPECT_EQ(p->landState, LandState::FALLING);
    EXPECT_FLOAT_EQ(X(p), 0);
    EXPECT_FLOAT_EQ(Y(p), 2);
    EXPECT_FLOAT_EQ(p->velocity.y, -10);
    p->transform()->set_position({0, 0.05f, 0});  // within reach of the ground: lands, without the snap
    Step();
    EXPECT_EQ(p->landState, LandState::GROUNDED);
    EXPECT_FLOAT_EQ(Y(p), 0.05f);
    engine::Object::DestroyImmediate(p->gameObject());
  }
}

TEST_F(PlayerColliderTest, FallSpeedLimitsOfThePlayerAndTheMonster) {
  PlayerCollider* p = Player(0, 100);
  auto monsterObject = engine::GameObject::Create("Monster");
  monsterObject->transform()->set_position({10, 100, 0});
  auto* m = monsterObject->AddComponent<MonsterCollider>();
  EXPECT_EQ(m->landState, LandState::FALLING);
  Step(200);
  EXPECT_FLOAT_EQ(p->velocity.y, -10);
  const float y = Y(p);
  Step();
  EXPECT_NEAR(Y(p), y - 0.2f, 1e-4);
  EXPECT_FLOAT_EQ(m->velocity.y, -200);  // 200 steps of 1, far from its limit of 5000
  // 5200 steps in all would reach -5200, so the limit is what stops it at -5000.
  Step(5000);
  EXPECT_FLOAT_EQ(m->velocity.y, -5000);
}

TEST_F(PlayerColliderTest, TheMonsterSnapsDeeperAndPushesOutWithItsOwnMargin) {
  Ground(-5, 5, 0);
  Wall(1, 2);
  auto go = engine::GameObject::Create("Monster");
  auto* m = go->AddComponent<MonsterCollider>();
  Step(3);
  ASSERT_EQ(m->landState, LandState::GROUNDED);
  EXPECT_NEAR(go->transform()->position().y, -0.1f, 1e-6);
  go->transform()->set_position({0.9f, -0.1f, 0});
  Step();
  // The right side at 0.9 + 0.25 = 1.15 is inside the wall; the push leaves the centre at 0.70, a
  // margin of 0.05 against the player's 0.01.
  EXPECT_NEAR(go->transform()->position().x, 1 - 0.25f - 0.05f, 1e-5);
}

}  // namespace
