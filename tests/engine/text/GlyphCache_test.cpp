/*
 * Checks a cache that renders glyphs once and packs them into atlas pages. Get takes a face, glyph
 * index, size and style and gives back an entry with the glyph's metrics, its page and its
 * rectangle there. New pixels mark the page dirty and raise its version, so a user of the page can
 * tell that it has changed. Entries with page -1 have no pixels there but still carry an advance.
 */
#include "engine/text/GlyphCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/text/TextTestFonts.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

using tolva::test::LogCapture;

class GlyphCacheTest : public tolva::test::InstalledFontsTest {
 protected:
  FontFace& Wqy() { return *simhei->primary(); }
};

TEST_F(GlyphCacheTest, AGlyphIsRenderedOnceIntoAPageThatCountsItsVersions) {
  GlyphCache cache;
  FontFace& face = Wqy();
  const uint32_t zhong = face.GlyphIndex(U'中');
  const CachedGlyph* g = cache.Get(face, zhong, 24, {});
  ASSERT_TRUE(g);
  ASSERT_EQ(cache.pageCount(), 1);
  GlyphAtlasPage& page = cache.page(0);
  EXPECT_TRUE(page.dirty());
  const uint64_t version = page.version();
  EXPECT_GT(version, 0u);
  page.ClearDirty();

  // Warm: the same entry, no new pixels.
  EXPECT_EQ(cache.Get(face, zhong, 24, {}), g);
  EXPECT_FALSE(page.dirty());
  EXPECT_EQ(page.version(), version);
  EXPECT_EQ(cache.glyphCount(), 1u);

  // The atlas rectangle holds FreeType's bitmap exactly, and its coordinates say where.
  GlyphBitmap bitmap;
  ASSERT_TRUE(face.Render(zhong, 24, {}, bitmap));
  ASSERT_EQ(g->width, bitmap.width);
  ASSERT_EQ(g->height, bitmap.height);
  EXPECT_EQ(g->left, bitmap.left);
  EXPECT_EQ(g->top, bitmap.top);
  EXPECT_EQ(g->advance, bitmap.advance);
  // Row by row, because a page row is wider than the glyph and the bitmap's pitch may differ from
  // its width.
  for (int y = 0; y < bitmap.height; ++y)
    ASSERT_EQ(std::memcmp(&page.pixels()[static_cast<size_t>(g->y + y) * page.width() + g->x],
                          bitmap.pixels + y * bitmap.pitch, bitmap.width),
              0)
        << "row " << y;
  EXPECT_FLOAT_EQ(g->u0, static_cast<float>(g->x) / page.width());
  EXPECT_FLOAT_EQ(g->v1, static_cast<float>(g->y + g->height) / page.height());
  EXPECT_EQ(page.At(0, 0), 0);  // the transparent texel

  // Another size or style is another glyph, and bumps the version again.
  EXPECT_NE(cache.Get(face, zhong, 25, {}), g);
  EXPECT_NE(cache.Get(face, zhong, 24, {true, false}), g);
  // One step for each of the two new glyphs, which both landed on this page.
  EXPECT_EQ(page.version(), version + 2);
  EXPECT_TRUE(page.dirty());

  // A space has no pixels and no page, only its advance.
  const CachedGlyph* space = cache.Get(face, face.GlyphIndex(U' '), 24, {});
  ASSERT_TRUE(space);
  EXPECT_EQ(space->page, -1);
  EXPECT_GT(space->advance, 0);

  const std::vector<uint8_t> rgba = page.ToRGBA();
  ASSERT_EQ(rgba.size(), page.pixels().size() * 4);
  // The middle pixel of the glyph, in row order. Coverage goes into alpha while red stays at 255.
  const size_t at = static_cast<size_t>(g->y + g->height / 2) * page.width() + g->x + g->width / 2;
  EXPECT_EQ(rgba[at * 4 + 3], page.pixels()[at]);
  EXPECT_EQ(rgba[at * 4], 255);
}

TEST_F(GlyphCacheTest, FullPagesOpenNewOnesAndGlyphsNeverOverlap) {
  GlyphCache cache({128, 1});
  FontFace& face = Wqy();
  // These pointers are read after all 120 calls, so an entry must keep its address while the cache
  // grows.
  std::vector<const CachedGlyph*> glyphs;
  for (char32_t c = U'一'; c < U'一' + 120; ++c) {
    const CachedGlyph* g = cache.Get(face, face.GlyphIndex(c), 20, {});
    ASSERT_TRUE(g);
    if (g->page >= 0) glyphs.push_back(g);
  }
  // If each glyph filled 20x20 with 1 of padding, 36 would fit on a page and 120 would need four;
  // flat glyphs take less.
  EXPECT_GT(cache.pageCount(), 2);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const CachedGlyph& a = *glyphs[i];
    EXPECT_GE(a.x, 1);
    EXPECT_GE(a.y, 1);
    EXPECT_LE(a.x + a.width, 127);
    EXPECT_LE(a.y + a.height, 127);
    for (size_t j = i + 1; j < glyphs.size(); ++j) {
      const CachedGlyph& b = *glyphs[j];
      if (a.page != b.page) continue;
      // With the padding between them.
      const bool apart = a.x + a.width + 1 <= b.x || b.x + b.width + 1 <= a.x || a.y + a.height + 1 <= b.y ||
                         b.y + b.height + 1 <= a.y;
      ASSERT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap";
    }
  }
}

TEST_F(GlyphCacheTest, AGlyphLargerThanAPageIsLeftOutWithOneErrorLine) {
  GlyphCache cache({64, 1});
  FontFace& face = Wqy();
  LogCapture log;
  const CachedGlyph* big = cache.Get(face, face.GlyphIndex(U'中'), 200, {});
  // Too large is not null: the entry comes back without a page, so a caller has to look at page
  // before using the rectangle.
  ASSERT_TRUE(big);
  EXPECT_EQ(big->page, -1);
  EXPECT_GT(big->advance, 150);  // still takes its room in a line
  cache.Get(face, face.GlyphIndex(U'国'), 200, {});
  // Two glyphs were too large, but the cache reports it once.
  EXPECT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(cache.pageCount(), 0);
}

}  // namespace
}  // namespace engine
