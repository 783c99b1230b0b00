#pragma once
// A fresh world drawing into a 96x80 headless screen through a camera that
// maps one unit onto one pixel, (0, 0) at the bottom-left corner; the test
// skeleton of tests/support/SkeletonFixture.h on an object.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/world/World.h"
#include "tests/support/SkeletonFixture.h"

namespace tolva::test {

inline engine::Ref<engine::Texture2D> SkeletalSolid(int w, int h, engine::Color c, const char* name) {
  auto t = engine::MakeRef<engine::Texture2D>(w, h, name);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
  return t;
}

class SkeletalFixture : public ::testing::Test {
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
  // The test skeleton at `at`, its data read.
  engine::Ref<engine::GameObject> Hero(engine::Vector3 at, const std::string& name = "hero") {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    auto* sa = go->AddComponent<engine::SkeletonAnimation>();
    sa->skeletonDataAsset = HeroAsset();
    EXPECT_TRUE(sa->Initialize());
    return go;
  }
  engine::Ref<engine::Texture2D> Screen() { return render->CaptureScreen(); }
  static engine::Color32 Px(const engine::Texture2D& t, int x, int y) { return engine::Color32::From(t.GetPixel(x, y)); }

  engine::World world;
  engine::RenderSystem* render = nullptr;
};

}  // namespace tolva::test
