/*
 * Forwards the static GUI and GUILayout calls to the current GUIState, which holds the colors,
 * skin and control logic. Overloads without a style take one from the skin and call the styled
 * overload, which does the forwarding. GUI passes explicit rectangles, while GUILayout passes
 * options and leaves placement to the state. Begin and End calls go straight through, so callers
 * must pair them.
 */
#include "engine/imgui/GUI.h"

#include "engine/imgui/GUILayout.h"

namespace engine {

namespace {
// Every access goes through here, so Touch runs before the state is read or changed. The state is
// looked up anew on each call and never cached. Overloads that fetch the skin touch it more than
// once per control, so Touch has to tolerate repeats.
GUIState& TouchedGui() {
  GUIState& gui = GUIState::Current();
  gui.Touch();
  return gui;
}
}  // namespace

Color GUI::color() { return TouchedGui().color; }
void GUI::set_color(Color c) { TouchedGui().color = c; }
Color GUI::contentColor() { return TouchedGui().contentColor; }
void GUI::set_contentColor(Color c) { TouchedGui().contentColor = c; }
Color GUI::backgroundColor() { return TouchedGui().backgroundColor; }
void GUI::set_backgroundColor(Color c) { TouchedGui().backgroundColor = c; }
// Hands out a reference, so edits change the state's own skin; the colors are returned by value
// and need their setters.
GUISkin& GUI::skin() { return TouchedGui().skin; }
std::string GUI::tooltip() { return TouchedGui().tooltip(); }

void GUI::Label(Rect rect, const GUIContent& content) { Label(rect, content, skin().label); }
void GUI::Label(Rect rect, const GUIContent& content, const GUIStyle& style) { TouchedGui().Label(rect, content, style); }
void GUI::Box(Rect rect, const GUIContent& content) { Box(rect, content, skin().box); }
void GUI::Box(Rect rect, const GUIContent& content, const GUIStyle& style) { TouchedGui().Box(rect, content, style); }
bool GUI::Button(Rect rect, const GUIContent& content) { return Button(rect, content, skin().button); }
bool GUI::Button(Rect rect, const GUIContent& content, const GUIStyle& style) {
  return TouchedGui().Button(rect, content, style);
}
bool GUI::Toggle(Rect rect, bool value, const GUIContent& content) { return Toggle(rect, value, content, skin().toggle); }
bool GUI::Toggle(Rect rect, bool value, const GUIContent& content, const GUIStyle& style) {
  return TouchedGui().Toggle(rect, value, content, style);
}
Rect GUI::Window(int id, Rect rect, const WindowFunction& fn, const GUIContent& title) {
  return Window(id, rect, fn, title, skin().window);
}
Rect GUI::Window(int id, Rect rect, const WindowFunction& fn, const GUIContent& title, const GUIStyle& style) {
  // The last argument is the only difference from GUILayout::Window, which passes true to have the
  // contents laid out automatically.
  return TouchedGui().Window(id, rect, fn, title, style, false);
}
void GUI::DragWindow(Rect rect) { TouchedGui().DragWindow(rect); }
// A 10000 by 10000 area from the window's origin makes any window up to that size draggable over
// its whole surface.
void GUI::DragWindow() { TouchedGui().DragWindow({0, 0, 10000, 10000}); }

void GUILayout::Label(const GUIContent& content, Options options) { Label(content, GUI::skin().label, options); }
void GUILayout::Label(const GUIContent& content, const GUIStyle& style, Options options) {
  // The span only views the caller's options without copying them, so it must not be kept beyond
  // the call.
  TouchedGui().LayoutLabel(content, style, std::span<const GUILayoutOption>(options.begin(), options.size()));
}
void GUILayout::Label(const std::string& text, Options options) { Label(text, GUI::skin().label, options); }
void GUILayout::Label(const std::string& text, const GUIStyle& style, Options options) {
  // Labels run no caller code, so one scratch content serves every call.
  static GUIContent scratch;
  // Only the text is overwritten, which lets the string reuse its buffer between calls. Setting
  // any other field of the scratch here would leak into later labels.
  scratch.text.assign(text);
  Label(scratch, style, options);
}
bool GUILayout::Button(const GUIContent& content, Options options) { return Button(content, GUI::skin().button, options); }
bool GUILayout::Button(const GUIContent& content, const GUIStyle& style, Options options) {
  return TouchedGui().LayoutButton(content, style, std::span<const GUILayoutOption>(options.begin(), options.size()));
}
bool GUILayout::Toggle(bool value, const GUIContent& content, Options options) {
  return Toggle(value, content, GUI::skin().toggle, options);
}
bool GUILayout::Toggle(bool value, const GUIContent& content, const GUIStyle& style, Options options) {
  return TouchedGui().LayoutToggle(value, content, style,
                                   std::span<const GUILayoutOption>(options.begin(), options.size()));
}
void GUILayout::BeginHorizontal(Options options) {
  // True marks a horizontal group and false a vertical one, and the matching End call passes the
  // same flag. Groups use the empty style rather than one from the skin.
  TouchedGui().BeginGroup(true, GUIStyle::none(), std::span<const GUILayoutOption>(options.begin(), options.size()));
}
void GUILayout::EndHorizontal() { TouchedGui().EndGroup(true); }
void GUILayout::BeginVertical(Options options) {
  TouchedGui().BeginGroup(false, GUIStyle::none(), std::span<const GUILayoutOption>(options.begin(), options.size()));
}
void GUILayout::EndVertical() { TouchedGui().EndGroup(false); }
void GUILayout::Space(float pixels) { TouchedGui().Space(pixels); }
void GUILayout::FlexibleSpace() { TouchedGui().FlexibleSpace(); }
// No scroll position is stored at this level: callers keep the returned value and pass it in next
// time.
Vector2 GUILayout::BeginScrollView(Vector2 position, Options options) {
  return TouchedGui().BeginScrollView(position, std::span<const GUILayoutOption>(options.begin(), options.size()));
}
void GUILayout::EndScrollView() { TouchedGui().EndScrollView(); }
Rect GUILayout::Window(int id, Rect rect, const GUI::WindowFunction& fn, const GUIContent& title) {
  return Window(id, rect, fn, title, GUI::skin().window);
}
Rect GUILayout::Window(int id, Rect rect, const GUI::WindowFunction& fn, const GUIContent& title,
                       const GUIStyle& style) {
  // Passes true for automatic layout, so `fn` can place its controls with GUILayout calls instead
  // of rectangles.
  return TouchedGui().Window(id, rect, fn, title, style, true);
}

}  // namespace engine
