#pragma once
// GlyphCache: glyphs rasterised once per face, glyph, pixel size and style,
// packed into atlas pages (see GlyphAtlasPage for the upload contract), with
// the metrics layout needs. Entries are never evicted while the cache lives;
// Clear() drops them all (and every coordinate handed out before).
//
// The replacement box (for a character no font holds) is drawn here, a
// hollow rectangle of roughly the size of a capital letter.
//
// Ownership: plain value owned by its user (the world's TextContext for the
// toolkit). References to entries stay valid until Clear() or destruction.
// Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlasPage.h"

namespace engine {

struct CachedGlyph {
  // Atlas page and rectangle in pixels; page < 0 for a glyph with no pixels (a space).
  int page = -1;
  int x = 0, y = 0, width = 0, height = 0;
  // Texture coordinates of the rectangle's top-left and bottom-right corners.
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  // Bitmap corner relative to the pen on the baseline (y up), and the advance.
  int left = 0;
  int top = 0;
  float advance = 0;
};

class GlyphCache {
 public:
  struct Options {
    int pageSide = 1024;
    int padding = 1;
  };
  GlyphCache() : GlyphCache(Options{}) {}
  explicit GlyphCache(Options options);

  // The cached glyph, rendered on first use. A glyph the face can't render
  // comes back as null (the caller falls back to another face or the box).
  const CachedGlyph* Get(FontFace& face, uint32_t glyphIndex, int pixelSize, GlyphStyle style);
  // The replacement box for a line of `metrics` at `pixelSize`.
  const CachedGlyph& Replacement(int pixelSize, const FaceMetrics& metrics, GlyphStyle style);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  const GlyphAtlasPage& page(int index) const { return *pages_[static_cast<size_t>(index)]; }
  GlyphAtlasPage& page(int index) { return *pages_[static_cast<size_t>(index)]; }
  size_t glyphCount() const { return glyphs_.size(); }
  void Clear();

 private:
  struct Key {
    uint64_t face;  // 0: the replacement box
    uint32_t glyph;
    uint16_t size;
    uint8_t style;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  // Packs a bitmap into a page (a new page when the others are full).
  void Place(CachedGlyph& glyph, const GlyphBitmap& bitmap);

  Options options_;
  std::vector<std::unique_ptr<GlyphAtlasPage>> pages_;
  // Entries of glyphs that failed to render are kept too (as null), so a
  // damaged glyph is tried once.
  std::unordered_map<Key, std::unique_ptr<CachedGlyph>, KeyHash> glyphs_;
  bool reportedOversize_ = false;
};

}  // namespace engine
