#pragma once
// GlyphAtlasPage: one CPU-side page of the glyph cache: a square of 8-bit
// coverage (alpha) pixels that glyph bitmaps are packed into, shelf by shelf.
//
// Pixel order: rows from the top row down, each row left to right, one byte
// per pixel; texture coordinate (0, 0) is the top-left corner, (1, 1) the
// bottom-right. Texel (0, 0) is never written, so a page always holds a
// transparent texel there.
//
// Upload contract for a renderer: `version()` grows by one each time pixels
// are added (glyphs are only ever added, never moved, so coordinates handed
// out stay valid); `dirty()` is set with it. Upload when the version differs
// from the one last uploaded, or when dirty() and then ClearDirty().
#include <cstdint>
#include <vector>

namespace engine {

class GlyphAtlasPage {
 public:
  // `side` pixels square; `padding` empty pixels kept around every glyph so
  // bilinear sampling never bleeds a neighbour in.
  GlyphAtlasPage(int side, int padding);

  int width() const { return side_; }
  int height() const { return side_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * side_ + x]; }
  uint64_t version() const { return version_; }
  bool dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

  // The page as RGBA8 (white, with the coverage as alpha), top row first,
  // for renderers whose textures have no alpha-only format.
  std::vector<uint8_t> ToRGBA() const;

  // Finds room for a w x h bitmap; false when the page is full. The room's
  // top-left corner is (x, y).
  bool Allocate(int w, int h, int& x, int& y);
  // Copies a bitmap (rows top first, `pitch` bytes apart) to (x, y) and bumps the version.
  void Write(int x, int y, int w, int h, const uint8_t* src, int pitch);

 private:
  struct Shelf {
    int y;
    int height;
    int nextX;
  };
  int side_;
  int padding_;
  int nextShelfY_;
  std::vector<Shelf> shelves_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 0;
  bool dirty_ = false;
};

}  // namespace engine
