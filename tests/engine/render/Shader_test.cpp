#include "engine/render/Shader.h"

#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "tests/engine/render/RenderFixture.h"

namespace tolva::test {
namespace {

using engine::Color;

class GrayShaderTest : public RenderFixture {};

// The gray-out material: black vertices draw the texture's grayscale (alpha
// kept), white ones the texture itself, and a change of the pixels reaches
// the gray copy at the next frame.
TEST_F(GrayShaderTest, BlackShowsTheGrayscaleAndWhiteTheTextureItself) {
  engine::Shader* gray = engine::Shader::Find("Tolva/UIGray");
  ASSERT_TRUE(gray);
  EXPECT_TRUE(gray->graysBlack());
  EXPECT_FALSE(engine::Shader::Find("Tolva/UI")->graysBlack());
  auto material = engine::MakeRef<engine::Material>(gray);

  auto texture = Solid(8, 8, {1, 0, 0, 1}, "red");
  auto* grayed = AddSprite("Grayed", SpriteOf(texture, {0, 0, 8, 8}), {10, 10});
  grayed->set_sharedMaterial(material.get());
  grayed->set_color(Color::black());
  auto* plain = AddSprite("Plain", SpriteOf(texture, {0, 0, 8, 8}), {30, 10});
  plain->set_sharedMaterial(material.get());
  auto* half = AddSprite("Half", SpriteOf(texture, {0, 0, 8, 8}), {50, 10});
  half->set_sharedMaterial(material.get());
  half->set_color({0, 0, 0, 0.5f});

  auto screen = Frame();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(Near(At(*screen, 10, 10), {57, 57, 57, 255}));  // red's gray: 0.222
  EXPECT_TRUE(Near(At(*screen, 30, 10), {255, 0, 0, 255}));
  // Half-transparent gray over the background (0.2).
  EXPECT_TRUE(Near(At(*screen, 50, 10), {54, 54, 54, 255}));

  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texture->SetPixel(x, y, {0, 1, 0, 1});
  screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 10, 10), {180, 180, 180, 255}));  // green's gray: 0.707
}

}  // namespace
}  // namespace tolva::test
