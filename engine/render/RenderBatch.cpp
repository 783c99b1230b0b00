/*
 * Turns float colours into bytes, multiplies them as tints, and builds quads; GlyphBatch lays one
 * quad per glyph into a single batch.
 */
#include "engine/render/RenderBatch.h"

#include <cmath>

namespace engine {

namespace {
uint8_t ChannelByte(float c) {
  if (!(c > 0)) return 0;  // also NaN
  if (c >= 1) return 255;
  return static_cast<uint8_t>(std::lround(c * 255.0f));
}
// x * y / 255, rounded, without a division.
uint8_t MulByte(uint8_t x, uint8_t y) {
  // Adding 128 rounds to nearest, and t + (t >> 8) makes up for shifting by 8 instead of dividing
  // by 255: 255 * 255 gives 65153, then 65407, then 255, so white leaves a colour unchanged.
  unsigned t = static_cast<unsigned>(x) * y + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}
}  // namespace

Color32 Color32::From(Color c) { return {ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)}; }

Color32 Color32::operator*(Color32 o) const { return {MulByte(r, o.r), MulByte(g, o.g), MulByte(b, o.b), MulByte(a, o.a)}; }

void RenderBatch::AddQuad(Rect rect, Rect uvRect, Color32 color) {
  // Taken before the corners go in, so the indices point at this quad's own vertices: a second
  // quad gets 4, 5, 6, 4, 6, 7.
  const int first = static_cast<int>(vertices.size());
  vertices.push_back({{rect.xMin(), rect.yMin()}, color, {uvRect.xMin(), uvRect.yMin()}});
  vertices.push_back({{rect.xMax(), rect.yMin()}, color, {uvRect.xMax(), uvRect.yMin()}});
  vertices.push_back({{rect.xMax(), rect.yMax()}, color, {uvRect.xMax(), uvRect.yMax()}});
  vertices.push_back({{rect.xMin(), rect.yMax()}, color, {uvRect.xMin(), uvRect.yMax()}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(first + i);
}

RenderBatch GlyphBatch(std::span<const GlyphQuad> glyphs, Ref<Texture2D> atlas, SortingKey sorting, RenderSpace space) {
  RenderBatch batch;
  batch.texture = std::move(atlas);
  batch.sorting = sorting;
  batch.space = space;
  batch.vertices.reserve(glyphs.size() * 4);
  batch.indices.reserve(glyphs.size() * 6);
  for (const GlyphQuad& g : glyphs) batch.AddQuad(g.rect, g.uvRect, g.color);
  return batch;
}

}  // namespace engine
