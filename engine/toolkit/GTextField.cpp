/*
 * Shows text through a cached layout. Setters only mark the cache stale, and the layout is rebuilt
 * when drawing or a size query next needs it, so several changes in a row cost one rebuild.
 */
#include "engine/toolkit/GTextField.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/ToolkitCanvas.h"
#include "engine/toolkit/ToolkitText.h"

namespace engine {

void GTextField::set_text(std::string v) {
  if (v != text_) text_ = std::move(v), dirty_ = true;
}
void GTextField::set_font(std::string v) {
  if (v != font_) font_ = std::move(v), dirty_ = true;
}
// Sizes below 1 are raised before the comparison, so setting 0 on a field already at 1 leaves the
// layout valid.
void GTextField::set_fontSize(int v) {
  v = std::max(1, v);
  if (v != fontSize_) fontSize_ = v, dirty_ = true;
}
// Colour is part of the layout's style, so a change needs a new layout. There is no comparison
// here: setting the same colour also causes a rebuild.
void GTextField::set_color(Color v) {
  color_ = v;
  dirty_ = true;
}
// The clamp keeps the later cast to TextAlign within 0..2.
void GTextField::set_align(int v) {
  v = std::clamp(v, 0, 2);
  if (v != align_) align_ = v, dirty_ = true;
}
void GTextField::set_ubbEnabled(bool v) {
  if (v != rich_) rich_ = v, dirty_ = true;
}

// Width is compared here because SetSize belongs to the base and knows nothing of dirty_.
// laidOutWidth_ starts at -1, which no real width equals, as SetSize allows nothing below 0. The
// returned reference is to the cached member, whose contents the next rebuild replaces.
const TextLayoutResult& GTextField::Layout() {
  if (dirty_ || laidOutWidth_ != width()) {
    TextStyle style;
    style.size = fontSize_;
    style.color = color_;
    TextLayoutSettings settings;
    settings.wrapWidth = width();
    settings.align = static_cast<TextAlign>(align_);
    layout_ = text_.empty() ? TextLayoutResult{} : ToolkitText::Layout(font_, text_, style, settings, rich_);
    dirty_ = false;
    laidOutWidth_ = width();
  }
  return layout_;
}

float GTextField::textWidth() { return Layout().preferredWidth; }
float GTextField::textHeight() { return Layout().preferredHeight; }

void GTextField::Draw(ToolkitCanvas& canvas) {
  const TextLayoutResult& layout = Layout();
  if (layout.quads.empty()) return;
  const Rect r = GlobalRect();
  canvas.Text(layout, {r.x, r.y});
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GTextField>("engine", "GTextField")
      .Base<GObject>()
      .Constructor([] { return MakeRef<GTextField>(); })
      .Property("text", &GTextField::text, &GTextField::set_text)
      .Property("font", &GTextField::font, &GTextField::set_font)
      .Property("fontSize", &GTextField::fontSize, &GTextField::set_fontSize)
      .Property("color", &GTextField::color, &GTextField::set_color)
      .Property("align", &GTextField::align, &GTextField::set_align)
      .Property("ubbEnabled", &GTextField::ubbEnabled, &GTextField::set_ubbEnabled)
      .Property("textWidth", &GTextField::textWidth)
      .Property("textHeight", &GTextField::textHeight);
}
