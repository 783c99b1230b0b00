#pragma once
// RichTextTags: the tag reader of UI text (`engine.RichTextTags` for
// scripts and tools). It turns a text into TextLayout runs:
//   <b>…</b>, <i>…</i>, <size=N>…</size> (N pixels), <color=X>…</color>
//   (X: "#RRGGBB", "#RRGGBBAA" or a colour name, quotes allowed),
//   <material=N>…</material> (the material index is not used; the tags go),
//   <quad …/> or <quad …>: an inline image placeholder, a box run whose
//   side is its size=N attribute (the base size without one, or when N is
//   no number); its other attributes (material, x, y, width, height) are
//   read past.
// Tags nest; a closing tag ends the innermost open tag of its kind. A tag
// that is unknown, malformed or closes nothing stays in the text as written.
// Sizes are multiplied by `scale` (the pixels a text unit has when drawn).
// Any byte string is safe input: values are range-checked, nesting depth
// needs no stack beyond the text's own length.
#include <string_view>
#include <vector>

#include "engine/text/TextLayout.h"

namespace engine {

class RichTextTags {
 public:
  static constexpr float kMaxSize = 2048;

  static void Parse(std::string_view text, const TextStyle& base, float scale, std::vector<TextRun>& runs);
  static std::vector<TextRun> Parse(std::string_view text, const TextStyle& base, float scale = 1) {
    std::vector<TextRun> runs;
    Parse(text, base, scale, runs);
    return runs;
  }
  // The text with every tag that Parse reads taken out (what is shown).
  static std::string StripTags(std::string_view text);
};

}  // namespace engine
