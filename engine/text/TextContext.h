#pragma once
// TextContext: the text state of the current world: its font library and its
// glyph cache, shared by every text the world lays out (the toolkit's text
// fields, the UI's text). A renderer uploads the cache's pages from here.
#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphCache.h"

namespace engine {

struct TextContext {
  FontLibrary fonts;
  GlyphCache glyphs;

  // The current world's (a detached one, kept for the process, without a world).
  static TextContext& Current();
};

}  // namespace engine
