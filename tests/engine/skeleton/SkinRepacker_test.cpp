// Repacking a skin into one atlas: the packer's placements, images cut out
// of rotated regions, and what is kept of attachments that draw nothing.
#include "engine/skeleton/SkinRepacker.h"

#include <gtest/gtest.h>

#include "tests/support/SkeletonFixture.h"

namespace tolva::test {
namespace {

TEST(RectanglePackerTest, PlacesWithoutOverlapInsideTheAreaOrRefuses) {
  const std::vector<std::pair<int, int>> sizes = {{10, 30}, {20, 5}, {16, 16}, {40, 8}, {3, 3}, {30, 12}};
  std::vector<engine::RectanglePacker::Placement> out;
  ASSERT_TRUE(engine::RectanglePacker::Pack(sizes, 64, 64, 2, out));
  for (size_t i = 0; i < sizes.size(); ++i) {
    ASSERT_TRUE(out[i].placed);
    EXPECT_LE(out[i].x + sizes[i].first, 64);
    EXPECT_LE(out[i].y + sizes[i].second, 64);
    for (size_t k = 0; k < i; ++k) {
      // Apart by the padding at least, on one axis.
      const bool apart = out[i].x >= out[k].x + sizes[k].first + 2 || out[k].x >= out[i].x + sizes[i].first + 2 ||
                         out[i].y >= out[k].y + sizes[k].second + 2 || out[k].y >= out[i].y + sizes[i].second + 2;
      EXPECT_TRUE(apart) << i << " and " << k;
    }
  }
  EXPECT_FALSE(engine::RectanglePacker::Pack(sizes, 32, 32, 2, out));
  EXPECT_FALSE(engine::RectanglePacker::Pack({{65, 1}}, 64, 64, 0, out));
}

TEST(SkinRepackerTest, ImagesComeOutUprightOnOnePageWithOneMaterial) {
  // A 3x2 image with a distinct colour per pixel, stored turned a quarter
  // clockwise at (1, 1) of an 8x8 page.
  auto page = engine::MakeRef<engine::Texture2D>(8, 8, "turned.png");
  auto shown = [](int x, int y) { return engine::Color(x / 2.0f, y, 0.5f, 1); };  // (x, y) from the image's top-left
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 3; ++ix) {
      // Turned clockwise: image column ix becomes page row 1 + ix, image row iy page column 1 + (2 - 1 - iy).
      const int px = 1 + (2 - 1 - iy), py = 1 + ix;
      page->SetPixel(px, 7 - py, shown(ix, iy));
    }
  auto atlas = engine::AtlasAsset::Create("turned.png\nsize: 8, 8\nimg\n  rotate: true\n  xy: 1, 1\n  size: 3, 2\n",
                                          [&](const std::string&) { return page; }, nullptr, "turned.atlas");
  ASSERT_TRUE(atlas);
  auto sourceSkin = engine::MakeRef<engine::Skin>("source");
  engine::Skin& source = *sourceSkin;
  auto region = engine::MakeRef<engine::RegionAttachment>("img");
  region->width = 3;
  region->height = 2;
  region->SetRegion(atlas->atlas()->FindRegion("img"));
  source.SetAttachment(0, "img", region);
  auto heroAsset = HeroAsset();
  auto* hero = heroAsset->GetSkeletonData();
  ASSERT_TRUE(hero);
  source.AddAttachments(*hero->defaultSkin);
  auto box = engine::MakeRef<engine::Attachment>("box");
  box->typeName = "boundingbox";
  source.SetAttachment(0, "box", box);

  auto material = engine::MakeRef<engine::Material>(engine::Shader::Default(), "template");
  material->SetFloat("_Cutoff", 0.25f);
  engine::Ref<engine::Material> outMaterial;
  engine::Ref<engine::Texture2D> outTexture;
  std::string error;
  engine::RepackOptions options;
  options.clearCache = true;
  auto repacked = engine::SkinRepacker::GetRepackedSkin(source, "Repacked skin", *material, outMaterial, outTexture,
                                                        options, error);
  ASSERT_TRUE(repacked) << error;
  ASSERT_TRUE(outMaterial && outTexture);
  EXPECT_EQ(outMaterial->mainTexture().get(), outTexture.get());
  EXPECT_FLOAT_EQ(outMaterial->GetFloat("_Cutoff"), 0.25f);
  EXPECT_EQ(repacked->size(), source.size());
  EXPECT_EQ(repacked->GetAttachment(0, "box"), box.get());  // drawing nothing, kept as it was
  const auto& moved = *repacked->GetAttachment(0, "img")->region();
  EXPECT_FALSE(moved.rotate);
  EXPECT_EQ(moved.page->texture.get(), outTexture.get());
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 3; ++ix) {
      const engine::Color c = outTexture->GetPixel(moved.x + ix, outTexture->height() - 1 - (moved.y + iy));
      EXPECT_NEAR(c.r, shown(ix, iy).r, 0.01) << ix << "," << iy;
      EXPECT_NEAR(c.g, shown(ix, iy).g, 0.01) << ix << "," << iy;
    }
  // Every attachment that draws now draws from the one page.
  for (const auto& [key, a] : repacked->attachments()) {
    if (a->region()) {
      EXPECT_EQ(a->region()->page->material.get(), outMaterial.get()) << key.name;
    }
  }

  options.useOriginalNonrenderables = false;
  repacked = engine::SkinRepacker::GetRepackedSkin(source, "again", *material, outMaterial, outTexture, options, error);
  ASSERT_TRUE(repacked);
  EXPECT_FALSE(repacked->GetAttachment(0, "box"));

  options.maxAtlasSize = 16;
  EXPECT_FALSE(engine::SkinRepacker::GetRepackedSkin(source, "small", *material, outMaterial, outTexture, options, error));
  EXPECT_FALSE(outMaterial || outTexture);
  EXPECT_NE(error.find("don't fit in 16x16 pixels"), std::string::npos) << error;
}

}  // namespace
}  // namespace tolva::test
