#pragma once
// GUI: the immediate-mode GUI's controls placed by rectangle, for OnGUI
// hooks (see GUIState for the pass, the pointer and the coordinates).
//
//   void OnGUI() override {
//     if (GUI::Button({10, 10, 120, 30}, "Close")) open = false;
//     windowRect = GUILayout::Window(7, windowRect, [this](int) { ...; GUI::DragWindow({0, 0, 10000, 20}); }, "Log");
//   }
//
// color tints everything drawn, contentColor the text, backgroundColor the
// backgrounds; all three are white again at the start of each frame's pass.
#include <string>

#include "engine/imgui/GUIState.h"

namespace engine {

class GUI {
 public:
  using WindowFunction = GUIState::WindowFunction;

  static Color color();
  static void set_color(Color c);
  static Color contentColor();
  static void set_contentColor(Color c);
  static Color backgroundColor();
  static void set_backgroundColor(Color c);
  // The world's skin; changes last until changed again.
  static GUISkin& skin();
  // The tooltip of the control under the pointer (as of the last pass).
  static std::string tooltip();

  static void Label(Rect rect, const GUIContent& content);
  static void Label(Rect rect, const GUIContent& content, const GUIStyle& style);
  static void Box(Rect rect, const GUIContent& content);
  static void Box(Rect rect, const GUIContent& content, const GUIStyle& style);
  // True in the pass whose pointer release completes a click on it.
  static bool Button(Rect rect, const GUIContent& content);
  static bool Button(Rect rect, const GUIContent& content, const GUIStyle& style);
  // The value after this pass: flipped by a click.
  static bool Toggle(Rect rect, bool value, const GUIContent& content);
  static bool Toggle(Rect rect, bool value, const GUIContent& content, const GUIStyle& style);
  // A window at `rect` (screen pixels) showing `fn`'s controls, which run
  // inside this call with rectangles relative to the window. Returns the
  // rectangle to pass next time (moved when the window is dragged). The id
  // keeps the window's state; ids are the caller's to keep unique.
  static Rect Window(int id, Rect rect, const WindowFunction& fn, const GUIContent& title);
  static Rect Window(int id, Rect rect, const WindowFunction& fn, const GUIContent& title, const GUIStyle& style);
  // Inside a window function: presses in `rect` (relative to the window) drag it.
  static void DragWindow(Rect rect);
  static void DragWindow();
};

}  // namespace engine
