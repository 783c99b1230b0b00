/*
 * Takes rendered pixels back into a Texture2D and checks what arrives. A camera draws into a
 * RenderTexture, which is then made active so that ReadPixels copies from it; with no active
 * target the source is the screen. Further cases cover rectangles that only partly fit, a NaN
 * rectangle, a world that has drawn nothing and the rounding of a 4-bit format.
 */
#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>

#include "tests/engine/render/RenderFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
using engine::Ref;

class RenderTextureTest : public RenderFixture {};

TEST_F(RenderTextureTest, ACameraRenderedIntoATargetIsReadBackIntoATexture) {
  // The steps of a camera capture: target, Render, active, ReadPixels, Apply.
  auto target = engine::MakeRef<engine::RenderTexture>(32, 24, 0, "capture");
  engine::Camera* stage = MakePixelCamera("Stage Camera", 32, 24);
  stage->set_backgroundColor({0, 0, 0.5f, 0.25f});  // alpha is kept in a capture
  stage->set_targetTexture(target.get());
  auto yellow = Solid(8, 8, {1, 1, 0, 1});
  AddSprite("Corner", SpriteOf(yellow, {0, 0, 8, 8}), {4, 4});
  AddSprite("Top", SpriteOf(yellow, {0, 0, 8, 8}), {28, 20})->set_color({1, 1, 1, 0.5f});
  stage->Render();
  engine::RenderTexture::set_active(target.get());
  auto captured = engine::MakeRef<engine::Texture2D>(32, 24, engine::TextureFormat::ARGB32);
  ASSERT_TRUE(captured->ReadPixels({0, 0, 32, 24}, 0, 0));
  captured->Apply();
  // The active slot and the camera both let go of the target before it is destroyed, so neither is
  // left pointing at it.
  engine::RenderTexture::set_active(nullptr);
  stage->set_targetTexture(nullptr);
  engine::Object::DestroyImmediate(target.raw());

  EXPECT_TRUE(Near(At(*captured, 2, 2), {255, 255, 0, 255}));  // bottom-left stays bottom-left
  // Between the two sprites only the background shows: blue 0.5 * 255 rounds to 128 and alpha 0.25
  // * 255 to 64.
  EXPECT_TRUE(Near(At(*captured, 16, 12), {0, 0, 128, 64}));
  EXPECT_TRUE(MatchesGolden(*captured, "render_texture_capture"));

  // PNG encoding gives back the same pixels.
  std::string error;
  auto decoded = engine::Texture2D::DecodePNG(captured->EncodeToPNG(), "again", error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->pixels(), captured->pixels());
}

TEST_F(RenderTextureTest, ReadPixelsKeepsWhatFitsAndSaysWhatDidNot) {
  auto red = Solid(64, 48, Color::red());
  AddSprite("Fill", SpriteOf(red, {0, 0, 64, 48}), {32, 24});
  Frame();
  LogCapture log;
  auto t = engine::MakeRef<engine::Texture2D>(8, 8);
  // Half of the rectangle lies beyond the screen's right edge.
  EXPECT_TRUE(t->ReadPixels({60, 0, 8, 8}, 0, 0));
  EXPECT_EQ(log.Errors().size(), 1u);
  // Source columns 60 to 63 exist on the 64-wide screen, so only texture columns 0 to 3 are
  // filled.
  EXPECT_TRUE(Near(At(*t, 3, 3), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(At(*t, 5, 3), {0, 0, 0, 0}));  // nothing was read there
  log.Clear();
  EXPECT_TRUE(t->ReadPixels({0, 0, 8, 8}, 4, 4));  // and a destination beyond the texture
  EXPECT_EQ(log.Errors().size(), 1u);
  EXPECT_FALSE(t->ReadPixels({NAN, 0, 8, 8}, 0, 0));
}

TEST_F(RenderTextureTest, AFourBitTextureKeepsSixteenLevels) {
  auto t = engine::MakeRef<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA4444);
  // Each channel is rounded to 0..15 and widened by 17: 0.5 gives 8 and so 136, 0.1 gives 2 and
  // 34, 0.3 gives 5 and 85.
  t->SetPixel(0, 0, {0.5f, 0.1f, 1.0f, 0.3f});
  EXPECT_TRUE(Near(At(*t, 0, 0), {136, 34, 255, 85}, 0));
}

TEST(RenderTextureWithoutDrawing, ReadPixelsOfAWorldThatNeverDrewIsAnError) {
  engine::World world;
  LogCapture log;
  auto t = engine::MakeRef<engine::Texture2D>(4, 4);
  EXPECT_FALSE(t->ReadPixels({0, 0, 4, 4}, 0, 0));
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace tolva::test
