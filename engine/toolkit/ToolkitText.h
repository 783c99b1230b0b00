#pragma once
// ToolkitText: what the toolkit's text fields call to turn a font family and
// a text into glyph quads, with the current world's fonts and glyph cache
// (TextContext), so every field shares one set of atlas pages.
#include <memory>
#include <string_view>

#include "engine/text/TextLayout.h"

namespace engine {

class ToolkitText {
 public:
  // The family's font: the toolkit font registered under that family when it
  // has a file among the resources (with the family's system fonts behind it
  // for characters it lacks), else the system fonts the family maps to. An
  // empty family is the default one. Null, after one error line, when no
  // font file exists at all.
  static std::shared_ptr<TextFont> FontFor(std::string_view family);

  // Lays out a field's text in `family` (`style.font` is replaced by it);
  // with `rich`, the tags <b>, <i>, <size=N> and <color=...> are read.
  static TextLayoutResult Layout(std::string_view family, std::string_view text, TextStyle style,
                                 const TextLayoutSettings& settings, bool rich);
};

}  // namespace engine
