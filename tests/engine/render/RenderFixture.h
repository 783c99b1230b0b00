#pragma once
// A fresh world drawing into a small headless screen, a camera that maps one
// world unit onto one pixel with (0, 0) at the screen's bottom-left corner,
// and small textures made in memory.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"

namespace tolva::test {

// A texture of one colour.
inline engine::Ref<engine::Texture2D> SolidTexture(int width, int height, engine::Color color,
                                                   const char* name = "solid") {
  auto t = engine::MakeRef<engine::Texture2D>(width, height, name);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) t->SetPixel(x, y, color);
  return t;
}

inline engine::Color32 PixelAt(const engine::Texture2D& t, int x, int y) {
  return engine::Color32::From(t.GetPixel(x, y));
}

class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  void SetUp() override {
    render = engine::RenderSystem::Of(&world);
    ASSERT_TRUE(render && render->UseHeadless(kWidth, kHeight));
    camera = MakePixelCamera("Main Camera", kWidth, kHeight);
  }

  // An orthographic camera over a `width` x `height` pixel target, one unit per pixel.
  engine::Camera* MakePixelCamera(const std::string& name, int width, int height) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->set_position({width / 2.0f, height / 2.0f, -10});
    engine::Camera* cam = go->AddComponent<engine::Camera>();
    cam->set_orthographic(true);
    cam->set_orthographicSize(height / 2.0f);
    cam->set_backgroundColor({0.2f, 0.2f, 0.2f, 1});
    return cam;
  }

  static engine::Ref<engine::Texture2D> Solid(int width, int height, engine::Color color, const char* name = "solid") {
    return SolidTexture(width, height, color, name);
  }

  // A sprite over `rect` of `texture`, one unit per pixel, pivot in the centre.
  static engine::Ref<engine::Sprite> SpriteOf(const engine::Ref<engine::Texture2D>& texture, engine::Rect rect) {
    std::string error;
    auto s = engine::Sprite::Create(texture, rect, {0.5f, 0.5f}, 1.0f, "sprite", error);
    EXPECT_TRUE(s) << error;
    return s;
  }

  engine::SpriteRenderer* AddSprite(const std::string& name, const engine::Ref<engine::Sprite>& sprite,
                                    engine::Vector3 position, int order = 0) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->set_position(position);
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->set_sprite(sprite.get());
    r->set_sortingOrder(order);
    return r;
  }

  // The screen after one frame.
  engine::Ref<engine::Texture2D> Frame() {
    world.Step();
    return render->CaptureScreen();
  }

  static engine::Color32 At(const engine::Texture2D& t, int x, int y) { return PixelAt(t, x, y); }

  engine::World world;
  engine::RenderSystem* render = nullptr;
  engine::Camera* camera = nullptr;
};

// Channel-wise near, for blended colours.
inline ::testing::AssertionResult Near(engine::Color32 actual, engine::Color32 expected, int tolerance = 3) {
  auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
      close(actual.a, expected.a))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
                                       << int(actual.a) << ") is not near (" << int(expected.r) << ", "
                                       << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

}  // namespace tolva::test
