#pragma once
// GUILayout: the immediate-mode GUI's controls placed by layout groups
// (see GUIState): outside every window the screen is a vertical group from
// its top-left corner; a layout window's inside is one below its title.
// Options change an entry's size: a fixed Width / Height, a minimum, or
// whether it stretches (ExpandWidth / ExpandHeight; the style decides
// otherwise). Begin and End calls pair up; an End without its Begin is
// ignored with one error line, and groups left open are closed at the end of
// the window or pass.
#include <initializer_list>
#include <span>
#include <string>

#include "engine/imgui/GUI.h"

namespace engine {

class GUILayout {
 public:
  using Options = std::initializer_list<GUILayoutOption>;

  static GUILayoutOption Width(float w) { return {GUILayoutOption::Kind::Width, w}; }
  static GUILayoutOption Height(float h) { return {GUILayoutOption::Kind::Height, h}; }
  static GUILayoutOption MinWidth(float w) { return {GUILayoutOption::Kind::MinWidth, w}; }
  static GUILayoutOption MinHeight(float h) { return {GUILayoutOption::Kind::MinHeight, h}; }
  static GUILayoutOption ExpandWidth(bool on) { return {GUILayoutOption::Kind::ExpandWidth, on ? 1.0f : 0.0f}; }
  static GUILayoutOption ExpandHeight(bool on) { return {GUILayoutOption::Kind::ExpandHeight, on ? 1.0f : 0.0f}; }

  static void Label(const GUIContent& content, Options options = {});
  static void Label(const GUIContent& content, const GUIStyle& style, Options options = {});
  // The same for plain text, without making a content object per call (long lists).
  static void Label(const std::string& text, Options options = {});
  static void Label(const std::string& text, const GUIStyle& style, Options options = {});
  static void Label(const char* text, Options options = {}) { Label(GUIContent(text), options); }
  static void Label(const char* text, const GUIStyle& style, Options options = {}) {
    Label(GUIContent(text), style, options);
  }
  static bool Button(const GUIContent& content, Options options = {});
  static bool Button(const GUIContent& content, const GUIStyle& style, Options options = {});
  static bool Toggle(bool value, const GUIContent& content, Options options = {});
  static bool Toggle(bool value, const GUIContent& content, const GUIStyle& style, Options options = {});

  static void BeginHorizontal(Options options = {});
  static void EndHorizontal();
  static void BeginVertical(Options options = {});
  static void EndVertical();
  static void Space(float pixels);
  static void FlexibleSpace();

  // A view of the entries up to EndScrollView, scrolled by `position` (from
  // the content's top-left corner); stretches both ways by default. Returns
  // the position after this pass's wheel, drag and scroll bar input.
  static Vector2 BeginScrollView(Vector2 position, Options options = {});
  static void EndScrollView();

  // A window whose inside is laid out (see GUI::Window).
  static Rect Window(int id, Rect rect, const GUI::WindowFunction& fn, const GUIContent& title);
  static Rect Window(int id, Rect rect, const GUI::WindowFunction& fn, const GUIContent& title, const GUIStyle& style);
};

}  // namespace engine
