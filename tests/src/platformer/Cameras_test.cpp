/*
 * Steps a small world by hand to check how the follow camera, the background and the foreground
 * move with a target. The follow camera heads for the target's position plus an offset, clamped to
 * its bounds, while the two layers slide from their start position by a distance derived from the
 * level width. The background takes its widths from the object named "Main Camera", including the
 * follow camera's right bound, so tests set those values before adding it. Expected positions are
 * worked out from the frame time passed to Step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/platformer/BgCamera.h"
#include "src/platformer/FgCamera.h"
#include "src/platformer/GoalCamera.h"
#include "tests/support/LogCapture.h"

namespace {

class CamerasTest : public ::testing::Test {
 protected:
  CamerasTest() {
    target = engine::GameObject::Create("Player");
    // BgCamera finds this object by its name; the test that renames it shows the failure.
    cameraObject = engine::GameObject::Create("Main Camera");
    camera = cameraObject->AddComponent<engine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(2);
    camera->set_aspect(1.5f);  // a view 6 wide
    follow = cameraObject->AddComponent<GoalCamera>();
    follow->target = engine::Ref<engine::Transform>(target->transform());
    // Equal z bounds pin the camera to z = -10 whatever the target's z is.
    follow->min = {-100, -100, -10};
    follow->max = {100, 100, -10};
  }
  engine::Vector3 CameraAt() const { return cameraObject->transform()->position(); }

  // Declared first, so the world exists before the objects are created in the constructor body and
  // outlives the references to them.
  engine::World world;
  engine::Ref<engine::GameObject> target, cameraObject;
  engine::Camera* camera;
  GoalCamera* follow;
};

TEST_F(CamerasTest, TheFollowCameraJumpsFromAfarAndSmoothsNearby) {
  std::vector<bool> moved;
  follow->SetMoveHandler([&](bool m) { moved.push_back(m); });
  target->transform()->set_position({3.01f, 0, 0});  // farther than 3 (z is clamped to -10, 0 away)
  cameraObject->transform()->set_position({0, 0, -10});
  world.Step(0.02);
  EXPECT_FLOAT_EQ(CameraAt().x, 3.01f);
  target->transform()->set_position({6, 0, 0});  // 2.99 away: smoothed
  world.Step(0.02);
  // The default smoothing is 5, so a frame of 0.02 covers a tenth of the way: 3.01 + 0.299 =
  // 3.309.
  EXPECT_NEAR(CameraAt().x, 3.01f + 2.99f * (5 * 0.02f), 1e-5);
  // Settled, the handler hears false every frame.
  follow->smoothing = 100;  // smoothing x frame time >= 1 reaches the goal at once
  world.Step(0.02);
  EXPECT_FLOAT_EQ(CameraAt().x, 6);
  // Drops the reports of the moving frames, so that just the five settled ones are counted.
  moved.clear();
  world.StepFrames(5, 0.02);
  EXPECT_EQ(moved, std::vector<bool>(5, false));
  follow->target = {};
  world.Step(0.02);
  EXPECT_EQ(moved.size(), 5u);  // no target: nothing happens, not even the handler
}

TEST_F(CamerasTest, TheFollowCameraStaysInItsBounds) {
  follow->min = {0, 1, -10};
  follow->max = {10, 5, -10};
  follow->offset = {0, 2, 0};
  follow->smoothing = 1000;
  target->transform()->set_position({-4, 0.5f, 0});
  cameraObject->transform()->set_position({0, 1, -10});
  world.Step(0.02);
  // The goal is (-4, 0.5) plus the offset, (-4, 2.5). Only x is out of bounds and is clamped to 0.
  // The camera is 1.5 away, so this is a smoothed step that arrives at once.
  EXPECT_EQ(CameraAt(), engine::Vector3(0, 2.5f, -10));
  target->transform()->set_position({11, 9, 0});
  world.Step(0.02);
  // The goal (11, 11) is clamped to (10, 5), more than 3 away, so the bounds hold for a jump as
  // well.
  EXPECT_EQ(CameraAt(), engine::Vector3(10, 5, -10));
}

TEST_F(CamerasTest, AdjustKeepsTheViewInsideAndCentresANarrowLevel) {
  follow->min = {0, 0, 0};
  follow->max = {20, 8, 0};
  follow->Adjust();  // view 6
  // Half the view, 3, is taken off each side: 0 becomes 3 and 20 becomes 17. Height isn't
  // adjusted.
  EXPECT_FLOAT_EQ(follow->min.x, 3);
  EXPECT_FLOAT_EQ(follow->max.x, 17);
  EXPECT_FLOAT_EQ(follow->max.y, 8);
  // Adjust writes its result into min and max, so the next case must start again from the level's
  // edges.
  follow->min = {0, 0, 0};
  follow->max = {4, 8, 0};  // narrower than the view
  follow->Adjust();
  EXPECT_FLOAT_EQ(follow->max.x, 2);
  // Taking 3 off each side of a level 4 wide would give min 3 and max 1, crossed bounds; both
  // become the centre, 2, instead.
  EXPECT_FLOAT_EQ(follow->min.x, 2);  // held at the level's centre
}

TEST_F(CamerasTest, TheBackgroundSlidesAcrossTheLevelHalvingItsDistanceEachFrame) {
  follow->max = {30, 20, -10};
  auto back = engine::GameObject::Create("Background");
  back->transform()->set_position({1, 2, 5});
  auto* bg = back->AddComponent<BgCamera>();
  ASSERT_FLOAT_EQ(bg->viewWidth(), 6);
  // The level width is the follow camera's max.x; its min.x of -100 plays no part.
  ASSERT_FLOAT_EQ(bg->sceneWidth(), 30);
  bg->target = engine::Ref<engine::Transform>(target->transform());
  bg->picWidth = 12;
  target->transform()->set_position({50, 10, 0});  // past the right end
  // Start plus level width minus picture width: 1 + 30 - 12 = 19, a travel of 18. Height follows
  // three tenths of the target's: 3 + 2 = 5.
  const float goalX = 1 + 30 - 12, goalY = 10 * 0.3f + 2;
  float before = back->transform()->position().x;
  world.Step(0.5);  // the frame time plays no part
  // Half of the 18 units in one frame: from 1 to 10.
  EXPECT_NEAR(back->transform()->position().x, before + (goalX - before) / 2, 1e-4);
  world.StepFrames(40, 0.001);
  EXPECT_NEAR(back->transform()->position().x, goalX, 1e-4);
  EXPECT_NEAR(back->transform()->position().y, goalY, 1e-4);
  EXPECT_FLOAT_EQ(back->transform()->position().z, 5);
  target->transform()->set_position({-9, 0, 0});  // past the left end: back at the start
  world.StepFrames(40, 0.1);
  EXPECT_NEAR(back->transform()->position().x, 1, 1e-4);
  target->transform()->set_position({15, 0, 0});  // the middle of the level: halfway along
  world.StepFrames(40, 0.1);
  // Half of the 18 units of travel: 1 + 9 = 10.
  EXPECT_NEAR(back->transform()->position().x, 1 + 0.5f * 18, 1e-4);
}

TEST_F(CamerasTest, TheBackgroundOfALevelNoWiderThanTheViewStaysPut) {
  // The level is exactly as wide as the view, 6, so there is nothing to slide across.
  follow->max = {6, 20, -10};
  auto back = engine::GameObject::Create("Background");
  auto* bg = back->AddComponent<BgCamera>();
  bg->target = engine::Ref<engine::Transform>(target->transform());
  target->transform()->set_position({3, 0, 0});
  world.StepFrames(10, 0.02);
  EXPECT_FLOAT_EQ(back->transform()->position().x, 0);
}

TEST_F(CamerasTest, TheBackgroundNeedsTheMainCamera) {
  cameraObject->set_name("Other Camera");
  tolva::test::LogCapture log;
  auto back = engine::GameObject::Create("Background");
  auto* bg = back->AddComponent<BgCamera>();
  EXPECT_EQ(log.Errors().size(), 1u);
  EXPECT_FLOAT_EQ(bg->sceneWidth(), 32);  // the defaults stay
}

TEST_F(CamerasTest, TheForegroundSlidesByItsOwnWidthAcrossTheFixedLevel) {
  auto front = engine::GameObject::Create("Foreground");
  front->transform()->set_position({2, -1, 0});
  auto* renderer = front->AddComponent<engine::SpriteRenderer>();
  auto texture = engine::MakeRef<engine::Texture2D>(80, 8);
  std::string error;
  // 80 pixels at 8 pixels per unit make the sprite 10 units wide.
  auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 80, 8), {0, 0}, 8, "bushes", error);  // 10 wide
  renderer->set_sprite(sprite.get());
  auto* fg = front->AddComponent<FgCamera>();
  fg->ca = engine::Ref<engine::Camera>(camera);
  fg->Awake();  // measures the view now that it has a camera
  EXPECT_FLOAT_EQ(fg->width, 6);
  fg->target = engine::Ref<engine::Transform>(target->transform());
  target->transform()->set_position({40, 0, 0});
  world.Step(0.02);
  // The goal is 2 + 32 - 10 = 24, so 22 units away, and a tenth of that moves the layer to 4.2.
  // The 32 is the foreground's own level width, not the follow camera's bound.
  EXPECT_NEAR(front->transform()->position().x, 2 + (2 + 32 - 10 - 2) * 0.1f, 1e-4);  // t = 5 x 0.02
  world.StepFrames(300, 0.02);
  EXPECT_NEAR(front->transform()->position().x, 2 + 32 - 10, 1e-3);
  EXPECT_FLOAT_EQ(front->transform()->position().y, -1);
}

}  // namespace
