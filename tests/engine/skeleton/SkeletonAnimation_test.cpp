// Posing and drawing: bone positions at chosen times of an animation,
// mixing between animations, and the one mesh the component makes per frame.
#include "engine/skeleton/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SkeletonFixture.h"

namespace tolva::test {
namespace {

constexpr float kPi = 3.14159265358979f;

TEST(SkeletonPoseTest, BonesAtAChosenTimeMatchHandComputedPositions) {
  auto asset = HeroAsset();
  engine::Skeleton skeleton{engine::Ref<engine::SkeletonData>(asset->GetSkeletonData())};
  engine::AnimationState state{skeleton.dataRef()};
  std::string error;
  ASSERT_TRUE(state.SetAnimation(0, "walk", true, error)) << error;
  state.Update(0.5f);
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
  // Half way: the hip has moved 5 along x, the arm turned 90 + 45 degrees.
  const engine::Bone& arm = *skeleton.FindBone("arm");
  const engine::Bone& hand = *skeleton.FindBone("hand");
  EXPECT_NEAR(arm.worldX, 15, 1e-4);
  EXPECT_NEAR(arm.worldY, 30, 1e-4);
  EXPECT_NEAR(arm.WorldRotationX(), 135, 1e-3);
  EXPECT_NEAR(hand.worldX, 15 + 20 * std::cos(135 * kPi / 180), 1e-4);
  EXPECT_NEAR(hand.worldY, 30 + 20 * std::sin(135 * kPi / 180), 1e-4);

  // Looping: 1.25 s is the pose at 0.25 s; without the loop it holds the end.
  state.Update(0.75f);
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
  EXPECT_NEAR(arm.worldX, 12.5f, 1e-4);
  ASSERT_TRUE(state.SetAnimation(1, "walk", false, error));
  state.GetCurrent(1)->trackTime = 3;
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
  EXPECT_NEAR(arm.worldX, 20, 1e-4);
  EXPECT_NEAR(std::remainder(arm.WorldRotationX() - 180, 360.0f), 0, 1e-3);

  // A flipped skeleton mirrors every bone.
  skeleton.scaleX = -1;
  skeleton.UpdateWorldTransform();
  EXPECT_NEAR(arm.worldX, -20, 1e-4);
  EXPECT_NEAR(arm.worldY, 30, 1e-4);
}

TEST(SkeletonPoseTest, MixingBlendsTheOldAnimationOutOverTheMixDuration) {
  auto asset = HeroAsset();
  engine::Skeleton skeleton{engine::Ref<engine::SkeletonData>(asset->GetSkeletonData())};
  engine::AnimationState state{skeleton.dataRef()};
  state.SetMix("walk", "idle", 0.2f);
  std::string error;
  ASSERT_TRUE(state.SetAnimation(0, "walk", true, error));
  state.Update(0.5f);
  ASSERT_TRUE(state.SetAnimation(0, "idle", true, error));
  state.Update(0.1f);
  state.Apply(skeleton);
  // walk at 0.6 s turns the arm 54 degrees; idle keys no bones, so half way
  // through the mix the arm is half way back to its setup 90.
  EXPECT_NEAR(skeleton.FindBone("arm")->rotation, 90 + 54 * 0.5f, 1e-3);
  EXPECT_NEAR(skeleton.FindBone("hip")->x, 6 * 0.5f, 1e-4);
  state.Update(0.1f);
  state.Apply(skeleton);
  EXPECT_NEAR(skeleton.FindBone("arm")->rotation, 90, 1e-3);
  EXPECT_FALSE(state.GetCurrent(0)->mixingFrom);
  // Colours follow the new animation: idle greys the gun over its second.
  state.Update(0.3f);
  state.Apply(skeleton);
  EXPECT_NEAR(skeleton.slots()[1].color.r, 1 - 0.5f * (1 - 127 / 255.0f), 1e-3);
  EXPECT_FALSE(state.SetAnimation(0, "fly", true, error));
  EXPECT_EQ(error, "Skeleton hero: no animation \"fly\"");
}

class SkeletonDrawTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 96;
  static constexpr int kHeight = 80;
  void SetUp() override {
    render = engine::RenderSystem::Of(&world);
    ASSERT_TRUE(render && render->UseHeadless(kWidth, kHeight));
    engine::Ref<engine::GameObject> cam = engine::GameObject::Create("Main Camera");
    cam->transform()->set_position({kWidth / 2.0f, kHeight / 2.0f, -10});
    auto* c = cam->AddComponent<engine::Camera>();
    c->set_orthographic(true);
    c->set_orthographicSize(kHeight / 2.0f);
    c->set_backgroundColor({0.2f, 0.2f, 0.2f, 1});
  }
  engine::SkeletonAnimation* Hero(engine::Vector3 at) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("hero");
    go->transform()->set_position(at);
    auto* sa = go->AddComponent<engine::SkeletonAnimation>();
    sa->skeletonDataAsset = HeroAsset();
    EXPECT_TRUE(sa->Initialize());
    return sa;
  }
  engine::World world;
  engine::RenderSystem* render = nullptr;
};

TEST_F(SkeletonDrawTest, WithoutDataTheComponentKeepsNames) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("bare");
  auto* sa = go->AddComponent<engine::SkeletonAnimation>();
  EXPECT_TRUE(sa->SetAnimation(0, "run", true));
  EXPECT_EQ(sa->CurrentAnimationName(0), "run");
  EXPECT_TRUE(sa->CurrentLoop(0));
  EXPECT_EQ(sa->CurrentAnimationName(1), "");
  world.Step(1.0 / 60);
  EXPECT_FALSE(go->GetComponent<engine::MeshRenderer>());
}

TEST_F(SkeletonDrawTest, WithDataNamesComeFromTheStateAndUnknownOnesFail) {
  engine::SkeletonAnimation* sa = Hero({40, 5, 0});
  LogCapture log;
  EXPECT_TRUE(sa->SetAnimation(0, "walk", false));
  EXPECT_EQ(sa->CurrentAnimationName(0), "walk");
  EXPECT_FALSE(sa->CurrentLoop(0));
  EXPECT_FALSE(sa->SetAnimation(0, "fly", true));
  EXPECT_EQ(sa->CurrentAnimationName(0), "walk");
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0], "Skeleton hero: no animation \"fly\"");
}

TEST_F(SkeletonDrawTest, ThePoseBecomesOneMeshWithOneMaterialPerFrame) {
  engine::SkeletonAnimation* sa = Hero({40, 5, 0});
  sa->SetAnimation(0, "walk", true);
  auto* filter = sa->GetComponent<engine::MeshFilter>();
  auto* renderer = sa->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(filter && renderer);
  world.Step(0.25);
  engine::Mesh* mesh = filter->sharedMesh();
  ASSERT_EQ(mesh, sa->mesh());
  EXPECT_EQ(mesh->vertexCount(), 8);
  EXPECT_EQ(mesh->triangles().size(), 12u);
  EXPECT_EQ(mesh->subMeshCount(), 1);
  ASSERT_EQ(renderer->sharedMaterials().size(), 1u);
  EXPECT_EQ(renderer->sharedMaterial()->mainTexture()->name(), "hero.png");
  // The mesh is in the object's space: the gun's corners around the hand.
  const engine::Bone& hand = *sa->skeleton()->FindBone("hand");
  float sx = 0, sy = 0;
  for (int i = 4; i < 8; ++i) {
    sx += mesh->vertices()[i].x;
    sy += mesh->vertices()[i].y;
  }
  float cx, cy;
  hand.LocalToWorld(8, 0, cx, cy);
  EXPECT_NEAR(sx / 4, cx, 1e-4);
  EXPECT_NEAR(sy / 4, cy, 1e-4);
}

TEST_F(SkeletonDrawTest, DrawnSkeletonMatchesItsGolden) {
  engine::SkeletonAnimation* sa = Hero({40, 5, 0});
  sa->SetAnimation(0, "walk", true);
  world.Step(0.25);  // arm turned 22.5 degrees from the setup pose
  auto screen = render->CaptureScreen();
  ASSERT_TRUE(screen);
  // The body (red) around the hip at (40, 25), nothing where the arm isn't.
  EXPECT_EQ(engine::Color32::From(screen->GetPixel(42, 20)).r, 255);
  EXPECT_EQ(engine::Color32::From(screen->GetPixel(42, 20)).g, 0);
  EXPECT_TRUE(MatchesGolden(*screen, "skeleton_walk"));
}

}  // namespace
}  // namespace tolva::test
