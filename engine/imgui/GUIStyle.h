#pragma once
// The look of immediate-mode GUI controls: GUIContent (what a control
// shows), GUIStyle (how: font size, text colour and background per state,
// padding, margin, alignment, wrapping, stretching) and GUISkin (the styles
// the controls use when the caller names none).
//
// Sizes are pixels; a font size of 0 means the skin's default size. Colours
// of a state: `textColor` for the text, `background` filled behind it and
// `border` a one-pixel frame (an alpha of 0 draws none).
//
// A style made with GUIStyle() is plain: black text, nothing behind it, no
// padding or margin, no wrapping, stretching to the width of its layout
// group. The skin's styles are the dark debug look of GUISkin::Default().
//
// Value types; a world's skin is GUI::skin().
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"

namespace engine {

class TextFont;

struct GUIContent {
  std::string text;
  std::string tooltip;
  GUIContent() = default;
  GUIContent(std::string text_) : text(std::move(text_)) {}  // NOLINT: a caption converts
  GUIContent(const char* text_) : text(text_ ? text_ : "") {}  // NOLINT: a caption converts
  GUIContent(std::string text_, std::string tooltip_) : text(std::move(text_)), tooltip(std::move(tooltip_)) {}
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  Rect Remove(Rect r) const {
    return {r.x + left, r.y + top, r.width - static_cast<float>(horizontal()), r.height - static_cast<float>(vertical())};
  }
};

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};

struct GUIStyleState {
  Color textColor = Color::black();
  Color background = Color::clear();
  Color border = Color::clear();
};

class GUIStyle {
 public:
  GUIStyle() = default;
  explicit GUIStyle(std::string name_) : name(std::move(name_)) {}

  std::string name;
  // normal; under the pointer; pressed; and the same three while a toggle is on.
  GUIStyleState normal, hover, active, onNormal, onHover, onActive;
  int fontSize = 0;
  bool bold = false;
  RectOffset padding;
  RectOffset margin;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  // Clip text to the control's rectangle (otherwise it may spill over).
  bool clipText = true;
  // Layout: take the group's free width / height; a fixed size (> 0) wins over both.
  bool stretchWidth = true;
  bool stretchHeight = false;
  float fixedWidth = 0;
  float fixedHeight = 0;
  // Space for a mark drawn left of the text (the toggle's box), inside the padding.
  float markSize = 0;

  // The state to draw with.
  const GUIStyleState& StateFor(bool on, bool hovered, bool pressed) const;

  // The size the content needs (text, padding, mark; fixed sizes win); with
  // wordWrap the text wraps at `wrapWidth` (<= 0: no wrapping).
  Vector2 CalcSize(const GUIContent& content, float wrapWidth = 0) const;
  float CalcHeight(const GUIContent& content, float width) const;

  // A plain style (GUIStyle()) with a name.
  static GUIStyle none();
};

class GUISkin {
 public:
  std::string name = "default";
  // Null: the text library's default family (which holds CJK glyphs).
  std::shared_ptr<TextFont> font;
  int defaultFontSize = 14;
  GUIStyle box{"box"};
  GUIStyle label{"label"};
  GUIStyle button{"button"};
  GUIStyle toggle{"toggle"};
  GUIStyle textField{"textfield"};
  GUIStyle window{"window"};
  GUIStyle scrollView{"scrollview"};
  GUIStyle verticalScrollbar{"verticalscrollbar"};
  GUIStyle verticalScrollbarThumb{"verticalscrollbarthumb"};
  GUIStyle horizontalScrollbar{"horizontalscrollbar"};
  GUIStyle horizontalScrollbarThumb{"horizontalscrollbarthumb"};

  static GUISkin Default();
};

}  // namespace engine
