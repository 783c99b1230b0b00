#pragma once
// RichText: the few rich-text tags a text field needs now, read into runs
// for TextLayout: <b>…</b>, <i>…</i>, <size=N>…</size> and
// <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name>…</color> (names: white,
// black, red, green, blue, yellow, gray, grey, clear). Tags nest; a closing
// tag ends the innermost open tag of its kind. Anything else, a malformed
// tag included, stays in the text as it is written.
#include <string_view>
#include <vector>

#include "engine/text/TextLayout.h"

namespace engine {

class RichText {
 public:
  // Runs of `text` starting from `base`; adjacent text of one style is one run.
  static std::vector<TextRun> Parse(std::string_view text, const TextStyle& base);
  // A colour from "#RRGGBB", "#RRGGBBAA" or a name above; false if it is none.
  static bool ParseColor(std::string_view text, Color& color);
};

}  // namespace engine
