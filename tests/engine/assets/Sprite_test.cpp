/*
 * Checks the two ways into a sprite: Create, which measures a rectangle against a real texture,
 * and the JSON description, which is parsed, encoded and parsed again.
 */
#include "engine/assets/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace {

using namespace engine;

// The span borrows the text, so a temporary passed here must be used within the same full
// expression.
std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Sprite, CreateChecksRectPivotAndScale) {
  auto tex = MakeRef<Texture2D>(8, 4, "atlas");
  std::string error;
  auto whole = Sprite::Create(tex, Rect(0, 0, 8, 4), {0.5f, 0.5f}, 100, "whole", error);
  ASSERT_TRUE(whole) << error;
  // Size is the rectangle over the pixels per unit: 8 / 100 and 4 / 100.
  EXPECT_EQ(whole->size(), Vector2(0.08f, 0.04f));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Rect rect;
    Vector2 pivot;
    float ppu;
  };
  // Each case breaks one rule on the 8x4 texture: 4 + 5 passes the width of 8, 1 + 4 the height of
  // 4.
  for (const Case& c : {Case{"past the right edge", Rect(4, 0, 5, 4), {0, 0}, 100},
                        Case{"past the top", Rect(0, 1, 8, 4), {0, 0}, 100},
                        Case{"negative corner", Rect(-1, 0, 2, 2), {0, 0}, 100},
                        Case{"empty", Rect(0, 0, 0, 4), {0, 0}, 100},
                        Case{"not a number", Rect(nan, 0, 1, 1), {0, 0}, 100},
                        Case{"pivot not finite", Rect(0, 0, 1, 1), {INFINITY, 0}, 100},
                        Case{"zero scale", Rect(0, 0, 1, 1), {0, 0}, 0}}) {
    EXPECT_FALSE(Sprite::Create(tex, c.rect, c.pivot, c.ppu, "s", error)) << c.what;
  }
  EXPECT_FALSE(Sprite::Create({}, Rect(0, 0, 1, 1), {0, 0}, 100, "s", error));
  EXPECT_EQ(error, "no texture");
}

TEST(Sprite, DescriptionRoundTripsWithDefaults) {
  std::string error;
  auto d = Sprite::ParseDescription(Bytes(R"({"texture": "a.png"})"), error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->texturePath, "a.png");
  EXPECT_FALSE(d->rect);
  EXPECT_EQ(d->pivot, Vector2(0.5f, 0.5f));
  EXPECT_EQ(d->pixelsPerUnit, 100.0f);

  // None of these values is a default, so a field lost in encoding would show up after the second
  // parse.
  d->rect = Rect(1, 2, 3, 4);
  d->pivot = {0, 1};
  d->pixelsPerUnit = 32;
  auto back = Sprite::ParseDescription(Bytes(Sprite::EncodeDescription(*d)), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back->rect, Rect(1, 2, 3, 4));
  EXPECT_EQ(back->pivot, Vector2(0, 1));
  EXPECT_EQ(back->pixelsPerUnit, 32.0f);

  // The last two have a texture path and fail on the rect, given as an array, and on the pivot,
  // whose x is text.
  for (std::string_view bad : {R"(nope)", R"({})", R"({"texture": 3})", R"({"texture": ""})",
                               R"({"texture": "a", "rect": [0, 0, 1, 1]})", R"({"texture": "a", "pivot": {"x": "0"}})"})
    EXPECT_FALSE(Sprite::ParseDescription(Bytes(bad), error)) << bad;
}

}  // namespace
