#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include "engine/app/Screen.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::RenderBatch;

class RenderSystemTest : public RenderFixture {};

// Reads one screen pixel in an end-of-frame wait, as screen captures do.
class EndOfFrameReader : public engine::Behaviour {
 public:
  engine::Routine ReadAtEnd(int x, int y) {
    co_await engine::WaitForEndOfFrame();
    ok = pixel->ReadPixels({static_cast<float>(x), static_cast<float>(y), 1, 1}, 0, 0);
  }
  engine::Ref<engine::Texture2D> pixel = engine::MakeRef<engine::Texture2D>(1, 1);
  bool ok = false;
};

TEST_F(RenderSystemTest, EndOfFrameWaitsReadWhatTheFrameDrew) {
  AddSprite("Red", SpriteOf(Solid(8, 8, Color::red()), {0, 0, 8, 8}), {10, 10});
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Reader");
  auto* reader = go->AddComponent<EndOfFrameReader>();
  reader->StartCoroutine(reader->ReadAtEnd(10, 10));
  world.Step();
  ASSERT_TRUE(reader->ok);
  EXPECT_TRUE(Near(At(*reader->pixel, 0, 0), {255, 0, 0, 255}));
}

TEST_F(RenderSystemTest, CamerasDrawByDepthIntoTheirViewportWithTheirCullingMask) {
  // The overlay camera is made first but draws last: its depth is higher.
  engine::Camera* overlay = MakePixelCamera("Overlay", kWidth, kHeight);
  overlay->set_depth(1);
  overlay->set_clearFlags(engine::CameraClearFlags::Depth);
  overlay->set_cullingMask(1 << 8);
  overlay->set_rect({0.5f, 0, 0.5f, 1});  // the right half of the screen
  camera->set_cullingMask(~(1 << 8));

  auto* plain = AddSprite("Plain", SpriteOf(Solid(64, 8, Color::red()), {0, 0, 64, 8}), {32, 40});
  auto* marked = AddSprite("Marked", SpriteOf(Solid(64, 8, Color::green()), {0, 0, 64, 8}), {32, 10});
  marked->gameObject()->set_layer(8);

  auto screen = Frame();
  // The main camera draws the red bar across the screen, not the green one.
  EXPECT_TRUE(Near(At(*screen, 10, 40), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(At(*screen, 10, 10), {51, 51, 51, 255}));
  // The overlay's view is the screen's right half, around its camera at the
  // same scale (world x 16..48); clearing depth alone leaves the red bar.
  EXPECT_TRUE(Near(At(*screen, 50, 10), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(At(*screen, 50, 40), {255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(overlay->pixelRect().x, 32);
  EXPECT_FLOAT_EQ(overlay->WorldToScreenPoint({16, 0, 0}).x, 32);

  plain->set_enabled(false);
  screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 10, 40), {51, 51, 51, 255}));
}

TEST_F(RenderSystemTest, SubmittersAddToEveryPassAndOverlaysDrawOnTop) {
  auto white = Solid(1, 1, Color::white());
  int cameraPasses = 0, overlayPasses = 0;
  const int id = render->AddSubmitter([&](engine::RenderPass& pass) {
    RenderBatch batch;
    if (pass.camera()) {
      ++cameraPasses;
      batch.AddQuad({4, 4, 10, 10}, {0, 0, 1, 1}, {0, 0, 255, 255});  // world units
    } else {
      ++overlayPasses;
      batch.space = engine::RenderSpace::Pixels;
      batch.texture = white;
      batch.AddQuad({20, 4, 10, 10}, {0, 0, 1, 1}, {255, 255, 0, 255});
    }
    pass.Submit(batch);
  });
  // A batch for this frame's overlay: over everything the cameras drew.
  AddSprite("Under", SpriteOf(Solid(8, 8, Color::red()), {0, 0, 8, 8}), {44, 10});
  RenderBatch imgui;
  imgui.AddQuad({40, 6, 8, 8}, {0, 0, 1, 1}, {255, 255, 255, 128});
  render->DrawOverlay(imgui);

  auto screen = Frame();
  EXPECT_EQ(cameraPasses, 1);
  EXPECT_EQ(overlayPasses, 1);
  EXPECT_TRUE(Near(At(*screen, 8, 8), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(At(*screen, 24, 8), {255, 255, 0, 255}));
  EXPECT_TRUE(Near(At(*screen, 44, 10), {255, 128, 128, 255}));  // half white over red
  screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 44, 10), {255, 0, 0, 255}));  // the overlay batch was for one frame

  render->RemoveSubmitter(id);
  screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 8, 8), {51, 51, 51, 255}));
  EXPECT_EQ(cameraPasses, 2);
}

TEST_F(RenderSystemTest, BadBatchesAreLeftOutAndAThrowingSubmitterIsLogged) {
  LogCapture log;
  render->AddSubmitter([](engine::RenderPass& pass) {
    RenderBatch bad;
    bad.AddQuad({0, 0, 64, 48}, {0, 0, 1, 1}, {255, 0, 0, 255});
    bad.indices.push_back(99);  // a triangle short, and an index beyond the vertices
    pass.Submit(bad);
    throw std::runtime_error("submitter fault");
  });
  auto screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 30, 30), {51, 51, 51, 255}));
  EXPECT_TRUE(log.Contains("submitter fault"));
}

TEST_F(RenderSystemTest, TheHeadlessScreenFollowsScreenSize) {
  engine::Screen::SetResolution(40, 30);
  auto screen = Frame();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width(), 40);
  EXPECT_EQ(screen->height(), 30);
  EXPECT_EQ(render->device()->width(), 40);
}

TEST(RenderSystemAlone, AWorldDrawsNothingUntilItHasADevice) {
  engine::World world;
  engine::RenderSystem* rs = engine::RenderSystem::Of(&world);
  ASSERT_TRUE(rs);
  world.Step();
  EXPECT_EQ(rs->device(), nullptr);
  // Camera.Render makes a headless device of the screen's size.
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Cam");
  go->AddComponent<engine::Camera>()->Render();
  ASSERT_NE(rs->device(), nullptr);
  EXPECT_TRUE(rs->device()->headless());
  EXPECT_EQ(rs->device()->width(), engine::Screen::width());
}

}  // namespace
}  // namespace tolva::test
