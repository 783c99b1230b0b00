/*
 * Picks the colours a control draws with, measures the room its content needs and builds the dark
 * default skin. Measuring goes through the current world's GUIState, which lays out the text and
 * keeps it cached, so a style with font size 0 is measured at that GUI's default size. The skin is
 * built anew and returned by value, so changing one copy leaves the others alone.
 */
#include "engine/imgui/GUIStyle.h"

#include <algorithm>

#include "engine/imgui/GUIState.h"

namespace engine {

// Pressed wins over hovered, and `on` only selects which three states to choose from. The
// reference points into this style, so it must not outlive it.
const GUIStyleState& GUIStyle::StateFor(bool on, bool hovered, bool pressed) const {
  if (on) return pressed ? onActive : hovered ? onHover : onNormal;
  return pressed ? active : hovered ? hover : normal;
}

Vector2 GUIStyle::CalcSize(const GUIContent& content, float wrapWidth) const {
  GUIState& gui = GUIState::Current();
  // The mark sits left of the text with a small gap (as GUIState draws it).
  const float extraW = static_cast<float>(padding.horizontal()) + (markSize > 0 ? markSize + 4 : 0);
  // 0 means no wrapping, so the floor of 1 keeps a very narrow control wrapping. With side padding
  // 4 + 4 and a 16-pixel mark, extraW is 28: a width of 100 leaves 72 for text, and 20 gives 1
  // instead of -8.
  const float wrap = wordWrap && wrapWidth > 0 ? std::max(1.0f, wrapWidth - extraW) : 0;
  float w = 0, h = 0;
  if (!content.text.empty()) {
    const TextLayoutResult& text = gui.LayoutText(content.text, *this, wrap);
    w = text.preferredWidth;
    h = text.preferredHeight;
  }
  // Mark and text sit side by side, so the taller one sets the height: an empty toggle of the
  // default skin is max(0, 16) + 4 = 20 pixels high.
  Vector2 size{w + extraW, std::max(h, markSize) + static_cast<float>(padding.vertical())};
  // Fixed sizes replace the whole outer size, padding included. The text above was still wrapped
  // at wrapWidth, not at fixedWidth.
  if (fixedWidth > 0) size.x = fixedWidth;
  if (fixedHeight > 0) size.y = fixedHeight;
  return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const { return CalcSize(content, width).y; }

GUIStyle GUIStyle::none() { return GUIStyle("none"); }

namespace {
constexpr Color kGuiText{0.9f, 0.9f, 0.9f, 1};
constexpr Color kGuiPanel{0.1f, 0.1f, 0.12f, 0.88f};
constexpr Color kGuiControl{0.26f, 0.27f, 0.3f, 0.95f};
constexpr Color kGuiControlHover{0.34f, 0.35f, 0.39f, 0.95f};
constexpr Color kGuiControlPressed{0.18f, 0.19f, 0.21f, 0.95f};
constexpr Color kGuiEdge{0.05f, 0.05f, 0.06f, 1};
constexpr Color kGuiAccent{0.3f, 0.55f, 0.9f, 1};

// The states are taken by value, so a caller may pass the style's own states while they are
// overwritten here.
void SetGuiStates(GUIStyle& s, GUIStyleState normal, GUIStyleState hover, GUIStyleState pressed) {
  s.normal = s.onNormal = normal;
  s.hover = s.onHover = hover;
  s.active = s.onActive = pressed;
}
}  // namespace

GUISkin GUISkin::Default() {
  GUISkin skin;
  skin.box.normal = {kGuiText, kGuiPanel, kGuiEdge};
  skin.box.padding = {4, 4, 4, 4};
  skin.box.margin = {4, 4, 4, 4};
  skin.box.alignment = TextAnchor::UpperCenter;
  SetGuiStates(skin.box, skin.box.normal, skin.box.normal, skin.box.normal);

  // The order is left, right, top, bottom.
  skin.label.padding = {2, 2, 1, 2};
  skin.label.margin = {4, 4, 4, 4};
  skin.label.wordWrap = true;
  SetGuiStates(skin.label, {kGuiText, Color::clear(), Color::clear()}, {kGuiText, Color::clear(), Color::clear()},
               {kGuiText, Color::clear(), Color::clear()});

  skin.button.padding = {6, 6, 3, 3};
  skin.button.margin = {4, 4, 4, 4};
  skin.button.alignment = TextAnchor::MiddleCenter;
  SetGuiStates(skin.button, {Color::white(), kGuiControl, kGuiEdge}, {Color::white(), kGuiControlHover, kGuiEdge},
               {Color::white(), kGuiControlPressed, kGuiAccent});

  skin.toggle.padding = {4, 4, 2, 2};
  skin.toggle.margin = {4, 4, 4, 4};
  skin.toggle.markSize = 16;
  skin.toggle.alignment = TextAnchor::MiddleLeft;
  skin.toggle.stretchWidth = false;
  // The states colour the text; the box is drawn from background and border.
  SetGuiStates(skin.toggle, {kGuiText, kGuiControl, kGuiEdge}, {Color::white(), kGuiControlHover, kGuiEdge},
               {Color::white(), kGuiControlPressed, kGuiAccent});
  // These must follow SetGuiStates, which gives the on states the off colours.
  skin.toggle.onNormal = {kGuiText, kGuiAccent, kGuiEdge};
  skin.toggle.onHover = {Color::white(), kGuiAccent, kGuiEdge};
  skin.toggle.onActive = {Color::white(), kGuiControlPressed, kGuiAccent};

  // Copies the button's padding and margins, so the button must be complete by now; the copied
  // name is then replaced.
  skin.textField = skin.button;
  skin.textField.name = "textfield";
  skin.textField.alignment = TextAnchor::MiddleLeft;
  SetGuiStates(skin.textField, {kGuiText, Color{0.05f, 0.05f, 0.06f, 0.95f}, kGuiEdge},
               {Color::white(), Color{0.08f, 0.08f, 0.1f, 0.95f}, kGuiEdge},
               {Color::white(), Color{0.08f, 0.08f, 0.1f, 0.95f}, kGuiAccent});

  // The top padding holds the title.
  skin.window.padding = {8, 8, 24, 8};
  skin.window.alignment = TextAnchor::UpperCenter;
  SetGuiStates(skin.window, {kGuiText, kGuiPanel, kGuiEdge}, {kGuiText, kGuiPanel, kGuiEdge},
               {kGuiText, kGuiPanel, kGuiEdge});
  skin.window.stretchWidth = false;

  skin.scrollView.stretchHeight = true;
  skin.verticalScrollbar.fixedWidth = 14;
  skin.verticalScrollbar.normal = {kGuiText, Color{0, 0, 0, 0.35f}, Color::clear()};
  skin.verticalScrollbarThumb.normal = {kGuiText, kGuiControlHover, kGuiEdge};
  skin.verticalScrollbarThumb.active = {kGuiText, kGuiAccent, kGuiEdge};
  skin.horizontalScrollbar = skin.verticalScrollbar;
  skin.horizontalScrollbar.name = "horizontalscrollbar";
  // Thickness moves from width to height; 0 frees the bar's length.
  skin.horizontalScrollbar.fixedWidth = 0;
  skin.horizontalScrollbar.fixedHeight = 14;
  skin.horizontalScrollbarThumb = skin.verticalScrollbarThumb;
  skin.horizontalScrollbarThumb.name = "horizontalscrollbarthumb";
  return skin;
}

}  // namespace engine
