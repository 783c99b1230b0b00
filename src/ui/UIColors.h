#pragma once
// The colour conversions the UI widgets share:
//  - bytes to floats: each channel divided by 255;
//  - floats to bytes: each channel clamped to 0..1, times 255, rounded to
//    the nearest integer, ties to the even neighbour;
//  - HTML-style colour strings: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or
//    a colour name (red, cyan, blue, darkblue, lightblue, purple, yellow,
//    lime, fuchsia, white, silver, grey, gray, black, orange, brown, maroon,
//    green, olive, navy, teal, aqua, magenta; any case).
#include <string_view>

#include "engine/core/Color.h"
#include "engine/render/RenderBatch.h"

class UIColors {
 public:
  static engine::Color ToFloats(engine::Color32 c);
  static engine::Color32 ToBytes(engine::Color c);
  // False (and `out` left alone) when the text is no colour.
  static bool TryParseHtmlString(std::string_view text, engine::Color& out);
};
