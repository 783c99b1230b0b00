/*
 * Checks how a camera maps points between world, viewport and screen, in both projections, and
 * which camera counts as the main one. The fixture gives the tests a World, and MakeCamera puts
 * cameras into it at a given position and turn. Expected values are either worked out from the
 * view's size and depth or found by mapping a point there and back. The screen size is changed
 * through static calls on Screen, and the first two tests count on starting at 1280 x 720.
 */
#include "tests/support/VectorAssert.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected) { tolva::test::ExpectNear(actual, expected, 1e-3f); }

class CameraTest : public ::testing::Test {
 protected:
  // The local Ref ends with this call and the caller gets a raw pointer, so the tests count on the
  // object living on without a reference of their own.
  Camera* MakeCamera(const char* name, Vector3 position, Vector3 euler = {}) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(position);
    go->transform()->set_eulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  World world;
};

TEST_F(CameraTest, OrthographicProjectionMapsTheViewOntoTheScreen) {
  Camera* cam = MakeCamera("Cam", {0, 0, -10});
  cam->set_orthographic(true);
  cam->set_orthographicSize(5);
  // 1280 x 720 by default: the view is 10 high and 10 * 16 / 9 wide.
  EXPECT_EQ(cam->pixelWidth(), 1280);
  EXPECT_NEAR(cam->aspect(), 16.0f / 9.0f, 1e-5f);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {640, 360, 10});
  // The view's top right corner: half height 5, half width 5 * 16 / 9. The z result is the
  // distance from the camera, 3 - (-10) = 13.
  ExpectNear(cam->WorldToScreenPoint({5 * 16.0f / 9.0f, 5, 3}), {1280, 720, 13});
  ExpectNear(cam->WorldToScreenPoint({-5 * 16.0f / 9.0f, -5, 0}), {0, 0, 10});
  // Pixel (0, 720) is the top left corner, and depth 4 from z = -10 lands on z = -6.
  ExpectNear(cam->ScreenToWorldPoint({0, 720, 4}), {-5 * 16.0f / 9.0f, 5, -6});

  Ray ray = cam->ScreenPointToRay({1280, 0, 0});
  ExpectNear(ray.direction, {0, 0, 1});
  // In an orthographic view the origin moves with the pixel while the direction stays the same; it
  // starts on the near plane, not at the camera.
  ExpectNear(ray.origin, {5 * 16.0f / 9.0f, -5, -10 + cam->nearClipPlane()});
}

TEST_F(CameraTest, PerspectiveProjectionGrowsWithDepth) {
  Camera* cam = MakeCamera("Cam", {0, 0, 0});
  cam->set_fieldOfView(90);  // half height equals depth
  cam->set_aspect(2);
  ExpectNear(cam->WorldToScreenPoint({0, 1, 1}), {640, 720, 1});
  // At depth 2 the half height is 2 and the half width 2 * 2 = 4, so this is the bottom right
  // corner.
  ExpectNear(cam->WorldToScreenPoint({4, -2, 2}), {1280, 0, 2});
  ExpectNear(cam->ViewportToWorldPoint({1, 1, 3}), {6, 3, 3});
  // A ray through a screen point passes every world point that projects there.
  Vector3 target{1.5f, -0.5f, 7};
  Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(target));
  Vector3 toTarget = (target - ray.origin).normalized();
  ExpectNear(ray.direction, toTarget);
  EXPECT_NEAR(ray.origin.z, cam->nearClipPlane(), 1e-4f);
  // A point on the camera's plane gives finite numbers, not a division by zero.
  Vector3 flat = cam->WorldToScreenPoint({1, 1, 0});
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
}

TEST_F(CameraTest, ScreenRoundTripsHoldForTurnedCameras) {
  Screen::SetResolution(800, 600);
  struct Case {
    bool orthographic;
    Vector3 position;
    Vector3 euler;
  };
  const Case cases[] = {
      {true, {3, -2, -8}, {0, 0, 0}},
      {true, {1, 2, 3}, {20, 45, 10}},
      {false, {0, 5, -10}, {30, 0, 0}},
      {false, {-4, 1, 2}, {-15, 120, 5}},
  };
  const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-3, 0.5f, 6}};
  for (const Case& c : cases) {
    Camera* cam = MakeCamera("Cam", c.position, c.euler);
    cam->set_orthographic(c.orthographic);
    EXPECT_EQ(cam->pixelHeight(), 600);
    for (Vector3 p : points) {
      Vector3 screen = cam->WorldToScreenPoint(p);
      // The screen point's z carries the depth, without which a pixel would stand for a whole ray.
      ExpectNear(cam->ScreenToWorldPoint(screen), p);
      ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p);
    }
  }
}

TEST_F(CameraTest, AspectFollowsTheScreenUntilSet) {
  Camera* cam = MakeCamera("Cam", {});
  Screen::SetResolution(1000, 500);
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  cam->set_aspect(1);
  Screen::SetResolution(300, 100);
  EXPECT_FLOAT_EQ(cam->aspect(), 1);
  cam->ResetAspect();
  EXPECT_FLOAT_EQ(cam->aspect(), 3);
  Screen::SetResolution(0, -5);  // clamped: never a zero-sized screen
  EXPECT_EQ(Screen::width(), 1);
  EXPECT_EQ(Screen::height(), 1);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  MakeCamera("Untagged", {});
  Camera* disabled = MakeCamera("Disabled", {});
  disabled->gameObject()->set_tag("MainCamera");
  disabled->set_enabled(false);
  Camera* inactive = MakeCamera("Inactive", {});
  inactive->gameObject()->set_tag("MainCamera");
  inactive->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* main = MakeCamera("Main", {});
  main->gameObject()->set_tag("MainCamera");
  EXPECT_EQ(Camera::main(), main);
  // Made before "Main", so once enabled it comes first.
  disabled->set_enabled(true);
  EXPECT_EQ(Camera::main(), disabled);
}

}  // namespace
}  // namespace engine
