/*
 * Turns rectangles, images and laid-out text into pixel batches of a render pass. Each drawing
 * call flips its y-down input, fills the shared scratch batch and submits it with the next sorting
 * order. Text also needs the glyph atlas as textures, which GlyphPageTexture keeps per world and
 * uploads again only when a page has changed.
 */
#include "engine/toolkit/ToolkitCanvas.h"

#include <cstring>
#include <vector>

#include "engine/render/RenderPass.h"
#include "engine/text/TextContext.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// The page textures of one world's glyph cache.
struct GlyphPageTextures {
  std::vector<Ref<Texture2D>> textures;
  // The page version last copied, plus one; 0 means nothing has been copied yet.
  std::vector<uint64_t> versions;
};

}  // namespace

// Returns the cached texture of a page, creating or refreshing it first.
Ref<Texture2D> GlyphPageTexture(int page) {
  GlyphCache& cache = TextContext::Current().glyphs;
  if (page < 0 || page >= cache.pageCount()) return {};
  World* world = World::Current();
  static GlyphPageTextures detached;  // without a world, as TextContext keeps one
  GlyphPageTextures& slot = world ? world->Service<GlyphPageTextures>() : detached;
  const size_t i = static_cast<size_t>(page);
  if (slot.textures.size() <= i) slot.textures.resize(i + 1), slot.versions.resize(i + 1, 0);
  const GlyphAtlasPage& source = cache.page(page);
  Ref<Texture2D>& texture = slot.textures[i];
  // A new texture holds no glyphs, so its recorded version goes back to 0 to force the copy below.
  if (!texture || texture->IsDestroyed() || texture->width() != source.width()) {
    texture = MakeRef<Texture2D>(source.width(), source.height(), "GlyphPage");
    slot.versions[i] = 0;
  }
  // The added one separates a page at version 0, recorded as 1, from a slot never filled.
  if (slot.versions[i] != source.version() + 1) {
    // Pages are top row first, textures bottom row first.
    const std::vector<uint8_t> rgba = source.ToRGBA();
    std::vector<uint8_t>& pixels = texture->pixels();
    const size_t row = static_cast<size_t>(source.width()) * 4;
    pixels.resize(rgba.size());
    // Copies rows in reverse: in a page 256 high, row 0 lands in row 255.
    for (int y = 0; y < source.height(); ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(source.height() - 1 - y) * row,
                  rgba.data() + static_cast<size_t>(y) * row, row);
    slot.versions[i] = source.version() + 1;
  }
  return texture;
}

ToolkitCanvas::ToolkitCanvas(RenderPass& pass, float screenHeight, int firstOrder)
    : pass_(pass), screenHeight_(screenHeight), order_(firstOrder) {}

// The pass wants the bottom edge measured from below. On a screen 600 high, a rectangle at y 10
// with height 50 ends at 60 and so starts at 540.
Rect ToolkitCanvas::ToPass(Rect rect) const {
  return {rect.x, screenHeight_ - rect.yMax(), rect.width, rect.height};
}

// The order rises with each batch, which is what puts later drawing on top.
void ToolkitCanvas::Submit(RenderBatch& batch) {
  batch.space = RenderSpace::Pixels;
  batch.sorting = {0, order_++};
  pass_.Submit(batch);
}

void ToolkitCanvas::FillRect(Rect rect, Color32 color) {
  if (rect.width <= 0 || rect.height <= 0 || color.a == 0) return;
  scratch_.Clear();
  scratch_.texture = nullptr;
  scratch_.AddQuad(ToPass(rect), {0, 0, 1, 1}, color);
  Submit(scratch_);
}

void ToolkitCanvas::Image(Rect rect, const Ref<Texture2D>& texture, Color32 tint) {
  if (!texture || rect.width <= 0 || rect.height <= 0) return;
  scratch_.Clear();
  scratch_.texture = texture;
  scratch_.AddQuad(ToPass(rect), {0, 0, 1, 1}, tint);
  Submit(scratch_);
  // Drops the reference so the canvas does not keep the image alive after the call.
  scratch_.texture = nullptr;
}

// Groups quads by page so that each page takes one batch: pages 0, 1, 0 give a batch with quads 0
// and 2, then one with quad 1. Quads with a negative page are skipped.
void ToolkitCanvas::Text(const TextLayoutResult& layout, Vector2 origin) {
  // One batch per atlas page, in text order within it.
  const size_t quads = layout.quads.size();
  std::vector<bool> done(quads, false);
  for (size_t q = 0; q < quads; ++q) {
    const int page = layout.quads[q].page;
    if (done[q] || page < 0) continue;
    scratch_.Clear();
    scratch_.texture = GlyphPageTexture(page);
    for (size_t k = q; k < quads; ++k) {
      // Each quad owns four consecutive vertices, so quad k is passed over unless 4k to 4k + 3 all
      // exist.
      if (done[k] || layout.quads[k].page != page || 4 * k + 3 >= layout.vertices.size()) continue;
      done[k] = true;
      const int first = static_cast<int>(scratch_.vertices.size());
      for (size_t c = 0; c < 4; ++c) {
        const TextVertex& v = layout.vertices[4 * k + c];
        // Page uvs are y down, texture uvs y up.
        scratch_.vertices.push_back({{origin.x + v.x, screenHeight_ - (origin.y + v.y)}, {v.r, v.g, v.b, v.a},
                                     {v.u, 1 - v.v}});
      }
      // Two triangles per quad, offset by the vertices already in the batch.
      for (int i : {0, 1, 2, 0, 2, 3}) scratch_.indices.push_back(first + i);
    }
    // The texture is null when the page index lies outside the cache.
    if (scratch_.texture) Submit(scratch_);
  }
  scratch_.texture = nullptr;
}

}  // namespace engine
