#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

#include "engine/render/SortingLayer.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;

class SpriteRendererTest : public RenderFixture {};

TEST_F(SpriteRendererTest, SortingOrderLayersAlphaAndFlipMakeTheGoldenScene) {
  engine::SortingLayer::Define("Front");
  auto red = Solid(16, 16, Color::red(), "red");
  auto green = Solid(16, 16, Color::green(), "green");
  auto blue = Solid(16, 16, Color::blue(), "blue");
  // Left half white, right half black: shows which way a flip goes.
  auto halves = Solid(8, 8, Color::white(), "halves");
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) halves->SetPixel(x, y, Color::black());

  // Red is made first but sorts above green by its order.
  AddSprite("Red", SpriteOf(red, {0, 0, 16, 16}), {20, 28}, 1);
  AddSprite("Green", SpriteOf(green, {0, 0, 16, 16}), {28, 34}, 0);
  // Half-transparent blue on a layer above both, despite its lowest order.
  auto* front = AddSprite("Blue", SpriteOf(blue, {0, 0, 16, 16}), {34, 24}, -5);
  front->set_sortingLayerName("Front");
  front->set_color({1, 1, 1, 0.5f});
  AddSprite("Plain", SpriteOf(halves, {0, 0, 8, 8}), {8, 8});
  AddSprite("Flipped", SpriteOf(halves, {0, 0, 8, 8}), {56, 8})->set_flipX(true);

  auto screen = Frame();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(Near(At(*screen, 26, 32), {255, 0, 0, 255}));  // red over green
  EXPECT_TRUE(Near(At(*screen, 34, 40), {0, 255, 0, 255}));  // green alone
  // Blue at half alpha over red, over green, and over the background.
  EXPECT_TRUE(Near(At(*screen, 27, 24), {128, 0, 128, 255}));
  EXPECT_TRUE(Near(At(*screen, 35, 30), {0, 128, 128, 255}));
  EXPECT_TRUE(Near(At(*screen, 40, 18), {26, 26, 153, 255}));
  EXPECT_TRUE(Near(At(*screen, 5, 8), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(At(*screen, 53, 8), {0, 0, 0, 255}));  // the flipped one's left half is black
  EXPECT_TRUE(Near(At(*screen, 58, 8), {255, 255, 255, 255}));
  EXPECT_TRUE(MatchesGolden(*screen, "sprites_sorting_alpha"));
}

TEST_F(SpriteRendererTest, SpritesOfTwoAtlasesOnTwoLayersDrawInTwoCalls) {
  const int layerA = engine::SortingLayer::Define("AtlasA");
  const int layerB = engine::SortingLayer::Define("AtlasB");
  auto atlasA = Solid(32, 8, Color::red(), "atlasA");
  auto atlasB = Solid(32, 8, Color::blue(), "atlasB");
  std::vector<engine::SpriteRenderer*> sprites;
  // Made alternately, so only sorting can bring each atlas's sprites together.
  for (int i = 0; i < 10; ++i) {
    const bool a = i % 2 == 0;
    auto sprite = SpriteOf(a ? atlasA : atlasB, {static_cast<float>(8 * (i / 2 % 4)), 0, 8, 8});
    auto* r = AddSprite("S" + std::to_string(i), sprite, {6.0f + 5 * i, 10.0f + 2 * i}, i);
    r->set_sortingLayerID(a ? layerA : layerB);
    sprites.push_back(r);
  }
  Frame();
  EXPECT_EQ(render->lastFrameDrawCalls(), 2);

  // On one layer, with orders that alternate the atlases, no two neighbours share one.
  for (auto* r : sprites) r->set_sortingLayerID(0);
  Frame();
  EXPECT_EQ(render->lastFrameDrawCalls(), 10);
}

TEST_F(SpriteRendererTest, ATextureIsUploadedOnceAndFreedWithIt) {
  auto texture = Solid(8, 8, Color::green());
  AddSprite("S", SpriteOf(texture, {0, 0, 8, 8}), {10, 10});
  engine::RenderDevice* device = render->device();
  const uint64_t before = device->uploads();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(device->uploads(), before + 1);
  EXPECT_EQ(device->liveTextures(), 1);

  texture->SetPixel(0, 0, Color::red());  // a change is uploaded again, once
  Frame();
  Frame();
  EXPECT_EQ(device->uploads(), before + 2);

  engine::Object::DestroyImmediate(texture.raw());
  EXPECT_EQ(device->liveTextures(), 0);
}

TEST_F(SpriteRendererTest, BoundsFollowTheTransformAndTheFlip) {
  auto texture = Solid(10, 4, Color::white());
  std::string error;
  auto sprite = engine::Sprite::Create(texture, {0, 0, 10, 4}, {0, 0}, 2.0f, "s", error);
  auto* r = AddSprite("S", sprite, {1, 2, 0});
  r->transform()->set_localScale({2, 1, 1});
  engine::Bounds b = r->bounds();
  EXPECT_FLOAT_EQ(b.min().x, 1);
  EXPECT_FLOAT_EQ(b.max().x, 11);  // 10 pixels at 2 per unit, scaled by 2
  EXPECT_FLOAT_EQ(b.min().y, 2);
  EXPECT_FLOAT_EQ(b.max().y, 4);
  r->set_flipX(true);  // mirrored about the pivot at the left edge
  b = r->bounds();
  EXPECT_FLOAT_EQ(b.min().x, -9);
  EXPECT_FLOAT_EQ(b.max().x, 1);
}

TEST_F(SpriteRendererTest, AnUnknownSortingLayerNameStaysOnDefaultWithOneLine) {
  LogCapture log;
  auto* r = AddSprite("S", SpriteOf(Solid(4, 4, Color::white()), {0, 0, 4, 4}), {10, 10});
  r->set_sortingLayerName("Nowhere");
  EXPECT_EQ(r->sortingLayerName(), "Default");
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("Nowhere"), std::string::npos);
}

}  // namespace
}  // namespace tolva::test
