#pragma once
// GTextField: a toolkit object showing a text in one font family and size,
// laid out inside its width (wrapping there when the width is above 0) and
// aligned in it; the text's top is the object's top. The layout is redone
// only when the text, font, size, colour, alignment or width change.
//
// A family without any font file logs one line (the text module's) and draws
// nothing.
#include <string>

#include "engine/core/Color.h"
#include "engine/text/TextLayout.h"
#include "engine/toolkit/GObject.h"

namespace engine {

class GTextField : public GObject {
 public:
  // Labels let clicks through to what lies under them.
  GTextField() { set_touchable(false); }

  const std::string& text() const { return text_; }
  void set_text(std::string v);
  // Font family ("" is the default one); see ToolkitText::FontFor.
  const std::string& font() const { return font_; }
  void set_font(std::string v);
  int fontSize() const { return fontSize_; }
  void set_fontSize(int v);
  Color color() const { return color_; }
  void set_color(Color v);
  // 0 left, 1 centre, 2 right.
  int align() const { return align_; }
  void set_align(int v);
  // Rich-text tags (<b>, <i>, <size=N>, <color=...>) are read.
  bool ubbEnabled() const { return rich_; }
  void set_ubbEnabled(bool v);

  // The laid-out size of the text.
  float textWidth();
  float textHeight();

  void Draw(ToolkitCanvas& canvas) override;

 private:
  const TextLayoutResult& Layout();

  std::string text_;
  std::string font_;
  int fontSize_ = 16;
  Color color_ = Color::white();
  int align_ = 0;
  bool rich_ = false;
  TextLayoutResult layout_;
  bool dirty_ = true;
  float laidOutWidth_ = -1;
};

}  // namespace engine
