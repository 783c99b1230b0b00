/*
 * Packs glyph bitmaps into rows called shelves, each as tall as the glyph that opened it. Allocate
 * only reserves room and Write copies the pixels there, so a caller must do both, in that order.
 */
#include "engine/text/GlyphAtlasPage.h"

#include <cstring>

namespace engine {

GlyphAtlasPage::GlyphAtlasPage(int side, int padding)
    : side_(side), padding_(padding), nextShelfY_(padding), pixels_(static_cast<size_t>(side) * side, 0) {}

std::vector<uint8_t> GlyphAtlasPage::ToRGBA() const {
  std::vector<uint8_t> rgba(pixels_.size() * 4);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    rgba[i * 4 + 0] = 255;
    rgba[i * 4 + 1] = 255;
    rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = pixels_[i];
  }
  return rgba;
}

bool GlyphAtlasPage::Allocate(int w, int h, int& x, int& y) {
  if (w <= 0 || h <= 0 || w + 2 * padding_ > side_ || h + 2 * padding_ > side_) return false;
  // The lowest shelf that fits and wastes no more than a third of its height.
  Shelf* best = nullptr;
  for (Shelf& s : shelves_) {
    // For h = 12 a shelf of 12 to 18 pixels serves (12 + 12 / 3 + 2); taller ones are passed over
    // so that small glyphs do not use up the room of large ones.
    if (s.height < h || s.height > h + h / 3 + 2 || s.nextX + w + padding_ > side_) continue;
    if (!best || s.height < best->height) best = &s;
  }
  if (!best) {
    if (nextShelfY_ + h + padding_ > side_) return false;
    shelves_.push_back({nextShelfY_, h, padding_});
    nextShelfY_ += h + padding_;
    best = &shelves_.back();
  }
  x = best->nextX;
  y = best->y;
  best->nextX += w + padding_;
  return true;
}

void GlyphAtlasPage::Write(int x, int y, int w, int h, const uint8_t* src, int pitch) {
  for (int row = 0; row < h; ++row)
    std::memcpy(&pixels_[static_cast<size_t>(y + row) * side_ + x], src + static_cast<ptrdiff_t>(row) * pitch,
                static_cast<size_t>(w));
  ++version_;
  dirty_ = true;
}

}  // namespace engine
