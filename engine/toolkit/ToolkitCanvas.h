#pragma once
// ToolkitCanvas: what toolkit objects draw with in one pass: filled
// rectangles, images and laid-out text, in toolkit coordinates (pixels, y
// down from the screen's top-left corner). Each call becomes a Pixels batch
// of the pass, sorted after everything the canvas drew before it, so later
// objects draw over earlier ones.
//
// Text: glyphs come from the current world's glyph cache (TextContext); its
// atlas pages are copied into textures of the world, refreshed when a page's
// version moves.
#include "engine/assets/Texture2D.h"
#include "engine/core/Rect.h"
#include "engine/render/RenderBatch.h"
#include "engine/text/TextLayout.h"

namespace engine {

class RenderPass;

class ToolkitCanvas {
 public:
  // `screenHeight` turns y-down toolkit pixels into the pass's y-up ones;
  // `firstOrder` is the sorting order of the first thing drawn.
  ToolkitCanvas(RenderPass& pass, float screenHeight, int firstOrder = 0);

  void FillRect(Rect rect, Color32 color);
  // `texture` over `rect`; a null texture draws nothing.
  void Image(Rect rect, const Ref<Texture2D>& texture, Color32 tint = {});
  // A layout (its own y-down box) with its top-left corner at `origin`.
  void Text(const TextLayoutResult& layout, Vector2 origin);

  int nextOrder() const { return order_; }

 private:
  Rect ToPass(Rect rect) const;
  void Submit(RenderBatch& batch);

  RenderPass& pass_;
  float screenHeight_;
  int order_;
  RenderBatch scratch_;
};

// The texture of glyph atlas page `page` of the current world's glyph cache
// (white with the coverage as alpha, bottom row first); null for a bad index.
Ref<Texture2D> GlyphPageTexture(int page);

}  // namespace engine
