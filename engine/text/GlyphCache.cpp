/*
 * Turns a request for a glyph into an atlas rectangle with its metrics. Get and Replacement both
 * look up a key first; on a miss they obtain a bitmap, from the face or drawn here, and hand it to
 * Place, which packs it into the newest page or opens another. The entry is then stored, and later
 * calls return the same object.
 */
#include "engine/text/GlyphCache.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"

namespace engine {

namespace {
uint8_t GlyphStyleBits(GlyphStyle s) { return static_cast<uint8_t>((s.bold ? 1 : 0) | (s.italic ? 2 : 0)); }
}  // namespace

size_t GlyphCache::KeyHash::operator()(const Key& k) const {
  uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
  h ^= (static_cast<uint64_t>(k.glyph) << 24) ^ (static_cast<uint64_t>(k.size) << 8) ^ k.style;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 32));
}

GlyphCache::GlyphCache(Options options) : options_(options) {
  options_.pageSide = std::clamp(options_.pageSide, 64, 8192);
  // At least one pixel of padding keeps texel (0, 0) unwritten, since the first shelf and its
  // first glyph start at the padding.
  options_.padding = std::clamp(options_.padding, 1, 8);
}

void GlyphCache::Clear() {
  // Entries refer to pages by index, so both go together.
  glyphs_.clear();
  pages_.clear();
}

void GlyphCache::Place(CachedGlyph& glyph, const GlyphBitmap& bitmap) {
  // The metrics are set before the early returns, so a blank or oversized glyph still moves the
  // pen, with page left at -1.
  glyph.left = bitmap.left;
  glyph.top = bitmap.top;
  glyph.advance = bitmap.advance;
  if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels) return;
  int x = 0, y = 0;
  int pageIndex = -1;
  // Only the newest page can still have room worth looking for: older pages
  // were full for some glyph, and trying each of them costs every miss.
  if (!pages_.empty() && pages_.back()->Allocate(bitmap.width, bitmap.height, x, y))
    pageIndex = static_cast<int>(pages_.size()) - 1;
  if (pageIndex < 0) {
    auto fresh = std::make_unique<GlyphAtlasPage>(options_.pageSide, options_.padding);
    // The page joins pages_ only once the glyph has found room in it, so an oversized glyph leaves
    // no empty page behind.
    if (!fresh->Allocate(bitmap.width, bitmap.height, x, y)) {
      if (!reportedOversize_)
        Debug::LogError(Format("A glyph of {0}x{1} pixels does not fit a {2}-pixel atlas page; it is left out",
                               bitmap.width, bitmap.height, options_.pageSide));
      reportedOversize_ = true;
      return;
    }
    pages_.push_back(std::move(fresh));
    pageIndex = static_cast<int>(pages_.size()) - 1;
  }
  GlyphAtlasPage& page = *pages_[static_cast<size_t>(pageIndex)];
  page.Write(x, y, bitmap.width, bitmap.height, bitmap.pixels, bitmap.pitch);
  const auto side = static_cast<float>(page.width());
  glyph.page = pageIndex;
  glyph.x = x;
  glyph.y = y;
  glyph.width = bitmap.width;
  glyph.height = bitmap.height;
  glyph.u0 = static_cast<float>(x) / side;
  glyph.v0 = static_cast<float>(y) / side;
  glyph.u1 = static_cast<float>(x + bitmap.width) / side;
  glyph.v1 = static_cast<float>(y + bitmap.height) / side;
}

const CachedGlyph* GlyphCache::Get(FontFace& face, uint32_t glyphIndex, int pixelSize, GlyphStyle style) {
  pixelSize = FontFace::ClampPixelSize(pixelSize);
  const Key key{face.id(), glyphIndex, static_cast<uint16_t>(pixelSize), GlyphStyleBits(style)};
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second.get();
  std::unique_ptr<CachedGlyph> glyph;
  GlyphBitmap bitmap;
  if (face.Render(glyphIndex, pixelSize, style, bitmap)) {
    glyph = std::make_unique<CachedGlyph>();
    Place(*glyph, bitmap);
  }
  // The pointer is taken before the move empties the unique_ptr; the glyph itself stays put on the
  // heap when the map rehashes.
  const CachedGlyph* result = glyph.get();
  glyphs_.emplace(key, std::move(glyph));
  return result;
}

const CachedGlyph& GlyphCache::Replacement(int pixelSize, const FaceMetrics& metrics, GlyphStyle style) {
  pixelSize = FontFace::ClampPixelSize(pixelSize);
  const Key key{0, 0, static_cast<uint16_t>(pixelSize), GlyphStyleBits(style)};
  auto it = glyphs_.find(key);
  if (it != glyphs_.end() && it->second) return *it->second;

  // A hollow box: as tall as a capital, half an em wide, strokes of 1/16 em.
  const float size = static_cast<float>(pixelSize);
  // At size 32 the stroke is 2 pixels, or 4 in bold (2 * 1.8 = 3.6, rounded); the box is 16 wide,
  // and margins of 3 on both sides give an advance of 22.
  const int stroke = std::max(1, static_cast<int>(std::lround(size / 16.0f * (style.bold ? 1.8f : 1.0f))));
  const float capital = metrics.ascender > 0 ? metrics.ascender * 0.85f : size * 0.7f;
  // The lower bound leaves at least one clear pixel between the strokes, so a tiny box stays
  // hollow.
  const int h = std::max(2 * stroke + 1, static_cast<int>(std::lround(capital)));
  const int w = std::max(2 * stroke + 1, static_cast<int>(std::lround(size * 0.5f)));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < stroke || y < stroke || x >= w - stroke || y >= h - stroke)
        pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 255;
  GlyphBitmap bitmap;
  bitmap.pixels = pixels.data();
  bitmap.pitch = w;
  bitmap.width = w;
  bitmap.height = h;
  const int margin = std::max(1, static_cast<int>(std::lround(size * 0.08f)));
  bitmap.left = margin;
  bitmap.top = h;
  bitmap.advance = static_cast<float>(w + 2 * margin);
  auto glyph = std::make_unique<CachedGlyph>();
  Place(*glyph, bitmap);
  CachedGlyph& result = *glyph;
  glyphs_[key] = std::move(glyph);
  return result;
}

}  // namespace engine
