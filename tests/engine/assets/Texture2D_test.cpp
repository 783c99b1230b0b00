/*
 * Runs images through the PNG decoder and encoder and checks the pixel buffer, four RGBA bytes a
 * pixel with the bottom row first. libpng's simplified API is the independent second party,
 * reading what the encoder wrote and making input the decoder must convert. The other tests pin
 * down failure: a refused decode gives an error text, a failed LoadImage leaves the old pixels,
 * and an impossible size gives an empty texture.
 */
#include "engine/assets/Texture2D.h"

#include <gtest/gtest.h>

#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Texture2D;

TEST(Texture2D, DecodesBottomRowFirstAndEncodesBack) {
  std::string error;
  auto tex = Texture2D::DecodePNG(tolva::test::TinyPng(), "tiny", error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->name(), "tiny");
  // Two rows of two pixels: blue and half-transparent white below, red and green above.
  const std::vector<uint8_t> bottomUp = {0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255};
  EXPECT_EQ(tex->pixels(), bottomUp);

  // The encoder writes PNG order (top row first), which an outside decoder reads as such.
  const auto png = tex->EncodeToPNG();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Set after the header is read, since that call fills in the file's own format; this asks libpng
  // to convert to RGBA.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> topDown(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, topDown.data(), 0, nullptr));
  EXPECT_EQ(topDown, tolva::test::TinyPngTopDown());

  EXPECT_TRUE(Texture2D(0, 0).EncodeToPNG().empty());
}

TEST(Texture2D, ConvertsOtherPngFormatsToRgba) {
  // A grey 1x1 image without alpha comes out opaque RGBA.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 1;
  image.format = PNG_FORMAT_GRAY;
  const uint8_t grey = 77;
  png_alloc_size_t size = 0;
  // This libpng macro takes the struct itself, not its address, and only works out the size for
  // the buffer.
  ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, &grey, 0, nullptr));
  std::vector<uint8_t> png(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, &grey, 0, nullptr));
  std::string error;
  auto tex = Texture2D::DecodePNG(png, "g", error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->pixels(), (std::vector<uint8_t>{77, 77, 77, 255}));
}

TEST(Texture2D, RefusesDamagedAndOversizedImages) {
  auto png = tolva::test::TinyPng();
  std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  std::vector<uint8_t> badCrc = png;
  // IEND fills the last 12 bytes and the previous chunk's checksum the 4 before them, so 20 back
  // lies ahead of both.
  badCrc[png.size() - 20] ^= 0xFF;  // inside the image data chunk or its checksum
  auto wide = tolva::test::MakePng(Texture2D::kMaxSide + 1, 1, std::vector<uint8_t>((Texture2D::kMaxSide + 1) * 4));
  for (const std::vector<uint8_t>* bytes : {&truncated, &badCrc, &wide}) {
    std::string error;
    EXPECT_FALSE(Texture2D::DecodePNG(*bytes, "x", error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(Texture2D::DecodePNG({}, "x", error));
  EXPECT_NE(error.find("no PNG data"), std::string::npos);
  EXPECT_FALSE(Texture2D::DecodePNG(wide, "x", error));
  EXPECT_NE(error.find("16385x1"), std::string::npos) << error;
}

TEST(Texture2D, FailedLoadImageKeepsTheTexture) {
  Texture2D tex(3, 1, "keep");
  tex.pixels()[0] = 9;
  tolva::test::LogCapture log;
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(tex.LoadImage(junk));
  EXPECT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(tex.width(), 3);
  EXPECT_EQ(tex.pixels()[0], 9);
  EXPECT_TRUE(tex.LoadImage(tolva::test::TinyPng()));
  EXPECT_EQ(tex.width(), 2);
  EXPECT_EQ(tex.pixels().size(), 16u);
}

TEST(Texture2D, ImpossibleSizesGiveAnEmptyTexture) {
  // The last pair keeps both sides within kMaxSide; it has to be refused for its total, 16384 *
  // 16384 * 4 bytes or 1 GiB.
  for (auto [w, h] : {std::pair{-1, 4}, std::pair{Texture2D::kMaxSide + 1, 1}, std::pair{16384, 16384}}) {
    tolva::test::LogCapture log;
    Texture2D tex(w, h);
    EXPECT_EQ(tex.width(), 0);
    EXPECT_TRUE(tex.pixels().empty());
    EXPECT_EQ(log.Errors().size(), 1u);
  }
  EXPECT_EQ(Texture2D(3, 2).pixels().size(), 24u);
}

}  // namespace
