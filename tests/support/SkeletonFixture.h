#pragma once
// A small skeleton made in memory for the skeletal-animation tests: four
// bones (root, hip, arm, hand), two slots (body on hip, gun on hand), a
// default skin, the template skin "boy" and a skin "base", two animations
// and a 64x64 atlas page whose regions are solid colours:
//
//   body  red    20x30 at (0, 0)       gun   green 16x8 at (24, 0)
//   gun2  blue   16x8  at (24, 10)     (page rows counted from the top)
//
// Setup pose, one unit per atlas pixel: hip at (0, 20); arm at (10, 10) in
// the hip, turned 90 degrees; hand 20 along the arm, so at (10, 50); the
// gun drawn 8 units along the hand's x axis (that is, upwards).
// "walk" (1 s): arm turns 0 -> 90 degrees, hip moves 0 -> 10 along x.
// "idle" (1 s): the gun slot shows "gun" from 0 and is tinted half grey at 1.
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/render/Material.h"
#include "engine/skeleton/SkeletonDataAsset.h"

namespace tolva::test {

inline const char* kHeroAtlas =
    "hero.png\n"
    "size: 64, 64\n"
    "format: RGBA8888\n"
    "filter: Linear, Linear\n"
    "repeat: none\n"
    "body\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 20, 30\n"
    "  orig: 20, 30\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "gun\n"
    "  rotate: false\n"
    "  xy: 24, 0\n"
    "  size: 16, 8\n"
    "gun2\n"
    "  xy: 24, 10\n"
    "  size: 16, 8\n";

inline const char* kHeroJson = R"({
  "skeleton": {"width": 40, "height": 60},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "y": 20},
    {"name": "arm", "parent": "hip", "x": 10, "y": 10, "rotation": 90, "length": 20},
    {"name": "hand", "parent": "arm", "x": 20}
  ],
  "slots": [
    {"name": "body", "bone": "hip", "attachment": "body"},
    {"name": "gun", "bone": "hand", "attachment": "gun"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "body": {"body": {"y": 0, "width": 20, "height": 30}},
      "gun": {"gun": {"x": 8, "width": 16, "height": 8}}
    }},
    {"name": "boy", "attachments": {
      "body": {"body": {"y": 0, "width": 20, "height": 30}},
      "gun": {"gun": {"x": 8, "width": 16, "height": 8}}
    }},
    {"name": "base", "attachments": {
      "gun": {"gun": {"path": "gun2", "x": 8, "width": 16, "height": 8}}
    }}
  ],
  "animations": {
    "walk": {"bones": {
      "arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
      "hip": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 0}]}
    }},
    "idle": {"slots": {
      "gun": {"attachment": [{"time": 0, "name": "gun"}],
              "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "7f7f7fff"}]}
    }}
  }
})";

// The atlas page: each region filled with its colour, the rest clear.
inline engine::Ref<engine::Texture2D> HeroPage() {
  auto page = engine::MakeRef<engine::Texture2D>(64, 64, "hero.png");
  auto fill = [&](int x, int y, int w, int h, engine::Color c) {
    // Atlas rows count from the top, texture rows from the bottom.
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) page->SetPixel(xx, 63 - yy, c);
  };
  fill(0, 0, 20, 30, engine::Color::red());
  fill(24, 0, 16, 8, engine::Color::green());
  fill(24, 10, 16, 8, engine::Color::blue());
  return page;
}

// The data asset over the atlas and page above, at one unit per atlas pixel.
inline engine::Ref<engine::SkeletonDataAsset> HeroAsset(const std::string& json = kHeroJson) {
  auto page = HeroPage();
  auto atlas = engine::AtlasAsset::Create(
      kHeroAtlas, [page](const std::string&) { return page; }, nullptr, "hero.atlas");
  auto asset = engine::MakeRef<engine::SkeletonDataAsset>("hero");
  asset->skeletonJSON = json;
  if (atlas) asset->atlasAssets.push_back(atlas);
  asset->scale = 1;
  return asset;
}

}  // namespace tolva::test
