// A laid-out Chinese and Latin text drawn from the atlas pages onto a CPU
// image, compared with a golden PNG. TOLVA_UPDATE_GOLDEN=1 rewrites the
// golden (then look at it before committing it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"
#include "engine/world/World.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/support/FileBytes.h"

namespace engine {
namespace {

const std::filesystem::path kGoldenPath = std::filesystem::path(TOLVA_SOURCE_DIR) / "tests/fixtures/text/mixed_line.png";

// Draws every quad (alpha-blended in its vertex colour) over a dark background.
// Quads are drawn 1:1, as the layout puts glyphs on whole pixels.
Ref<Texture2D> DrawLayout(const TextLayoutResult& r, const GlyphCache& cache, int width, int height) {
  Ref<Texture2D> image = MakeRef<Texture2D>(width, height, "text");
  const Color background(0.12f, 0.12f, 0.18f, 1);
  // The whole image is filled first because the blend below reads the pixel already there.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image->SetPixel(x, y, background);
  for (size_t q = 0; q < r.quads.size(); ++q) {
    // A quad with no glyph image, such as a space, has page -1, which is no index into the cache.
    if (r.quads[q].page < 0) continue;
    const GlyphAtlasPage& page = cache.page(r.quads[q].page);
    // Each quad owns four vertices, clockwise from the top left, so offsets 0 and 2 are opposite
    // corners: quad 3 uses vertices 12 and 14.
    const TextVertex& tl = r.vertices[q * 4];
    const TextVertex& br = r.vertices[q * 4 + 2];
    const int x0 = static_cast<int>(std::lround(tl.x)), y0 = static_cast<int>(std::lround(tl.y));
    const int w = static_cast<int>(std::lround(br.x - tl.x)), h = static_cast<int>(std::lround(br.y - tl.y));
    // u and v are fractions of the page, so multiplying by its size gives a pixel: 0.25 on a page
    // 1024 wide is column 256.
    const int u0 = static_cast<int>(std::lround(tl.u * page.width()));
    const int v0 = static_cast<int>(std::lround(tl.v * page.height()));
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx) {
        // The atlas byte is the glyph's coverage, scaled by the vertex alpha: coverage 128 under
        // alpha 255 gives about 0.5.
        const float a = page.At(u0 + dx, v0 + dy) / 255.0f * (tl.a / 255.0f);
        const int px = x0 + dx, py = height - 1 - (y0 + dy);  // the image counts rows from the bottom
        const Color under = image->GetPixel(px, py);
        // At a = 0 the pixel keeps its colour and at a = 1 it takes the vertex colour. The result
        // is always written opaque.
        image->SetPixel(px, py,
                        Color(under.r + (tl.r / 255.0f - under.r) * a, under.g + (tl.g / 255.0f - under.g) * a,
                              under.b + (tl.b / 255.0f - under.b) * a, 1));
      }
  }
  return image;
}

class TextGoldenTest : public tolva::test::InstalledFontsTest {
 protected:
  World world;
};

TEST_F(TextGoldenTest, AMixedChineseAndLatinTextMatchesItsGoldenPicture) {
  GlyphCache cache;
  TextLayoutSettings settings;
  settings.font = simhei;
  settings.wrapWidth = 360;
  TextStyle base;
  base.size = 26;
  std::vector<TextRun> runs = RichText::Parse(
      "Tolva 引擎：<color=#ffb040><b>你好，世界！</b></color> <i>Italic AVA</i> "
      "<size=18><color=#80c0ff>混排 mixed text wraps by width, kerning AV To,</color></size> "
      "雪人☃ 泰ก\n第二行 <b>Bold</b> <size=34>大</size>",
      base);
  TextLayoutResult r = TextLayout::Layout(runs, settings, cache);
  // The single line break in the text makes two lines, so a third proves that wrapping at 360 took
  // place.
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.replacements, 1);  // the Thai letter
  const int width = static_cast<int>(settings.wrapWidth) + 8;
  const int height = static_cast<int>(std::ceil(r.preferredHeight)) + 8;
  // Moves the text into the middle of the 8 extra pixels added to each dimension, leaving 4 on
  // every side. A whole number keeps the glyphs on whole pixels, as DrawLayout expects.
  for (TextVertex& v : r.vertices) v.x += 4, v.y += 4;
  Ref<Texture2D> image = DrawLayout(r, cache, width, height);
  const std::vector<uint8_t> png = image->EncodeToPNG();
  ASSERT_FALSE(png.empty());

  // This comes before the golden is read, so the first golden can be made when none exists. The
  // skip keeps such a run from counting as a passed comparison.
  if (const char* update = std::getenv("TOLVA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(kGoldenPath.parent_path());
    std::ofstream(kGoldenPath, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                       static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "golden written to " << kGoldenPath;
  }
  const std::string golden = tolva::test::ReadFile(kGoldenPath);
  ASSERT_FALSE(golden.empty()) << "no golden at " << kGoldenPath;
  std::string error;
  Ref<Texture2D> expected = Texture2D::DecodePNG(tolva::test::Bytes(golden), "golden", error);
  ASSERT_TRUE(expected) << error;
  const std::filesystem::path actualPath = std::filesystem::temp_directory_path() / "tolva-text-mixed_line.png";
  // Called only inside failure messages, which gtest evaluates when the assertion fails, so a
  // passing run leaves no picture behind.
  auto keepActual = [&] {
    std::ofstream(actualPath, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                      static_cast<std::streamsize>(png.size()));
    return actualPath.string();
  };
  // Both sizes must match before the loop below, which uses one index for both pixel arrays.
  ASSERT_EQ(expected->width(), width) << "picture written to " << keepActual();
  ASSERT_EQ(expected->height(), height) << "picture written to " << keepActual();
  // Per pixel: a channel more than 48 of 255 apart counts; a few such pixels
  // are tolerated (rasteriser rounding), a moved or missing glyph is not.
  int differing = 0;
  for (size_t i = 0; i < image->pixels().size(); i += 4) {
    int worst = 0;
    // Only red, green and blue are compared. Differences of 10, 49 and 0 give a worst of 49, so
    // that pixel counts once.
    for (size_t c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int(image->pixels()[i + c]) - int(expected->pixels()[i + c])));
    if (worst > 48) ++differing;
  }
  // One pixel in 500 may differ, rounded down: a 368 by 150 picture allows 110.
  EXPECT_LE(differing, width * height / 500) << "picture written to " << keepActual();
}

}  // namespace
}  // namespace engine
