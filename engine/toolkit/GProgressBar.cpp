/*
 * Draws a progress bar as two rectangles, the full background and over it a part whose width
 * follows the clamped ratio of value to max.
 */
#include "engine/toolkit/GProgressBar.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/ToolkitCanvas.h"

namespace engine {

// The negated comparisons catch NaN as well as zero and negative input, which also keeps the
// division away from a max of 0.
double GProgressBar::fraction() const {
  if (!(max > 0) || !(value > 0)) return 0;  // NaN too
  return std::min(1.0, value / max);
}

// The background goes first because later canvas calls draw on top. At value 25 of 100, a bar 200
// pixels wide gets a 50 pixel fill.
void GProgressBar::Draw(ToolkitCanvas& canvas) {
  const Rect r = GlobalRect();
  canvas.FillRect(r, Color32::From(backgroundColor));
  canvas.FillRect({r.x, r.y, static_cast<float>(r.width * fraction()), r.height}, Color32::From(color));
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GProgressBar>("engine", "GProgressBar")
      .Base<GObject>()
      .Constructor([] { return MakeRef<GProgressBar>(); })
      .Field("value", &GProgressBar::value)
      .Field("max", &GProgressBar::max)
      .Field("color", &GProgressBar::color)
      .Field("backgroundColor", &GProgressBar::backgroundColor)
      .Property("fraction", &GProgressBar::fraction);
}
