/*
 * Gives scripts operations on a text that tolerate a missing one. Calls about the text itself
 * check it with LiveText, while calls about its rectangle go through TextRect and mostly on to
 * RectTransformEx, which accepts the null that a missing text produces. Visibility is handed to
 * GameObjectEx with the text's object. As in RectTransformEx, a function must be named both as a
 * static method and in the extension list to be callable on a text.
 */
#include "src/ui/TextEx.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/ui/GameObjectEx.h"
#include "src/ui/RectTransformEx.h"

using engine::Text;

namespace {
// Treats a destroyed text like a null one; the test must come before any other use of t.
Text* LiveText(Text* t) { return t && !t->IsDestroyed() ? t : nullptr; }
// Turns a missing text into a null rectangle, so the callers below need no check of their own on
// the text.
engine::RectTransform* TextRect(Text* t) { return LiveText(t) ? t->rectTransform() : nullptr; }
}  // namespace

void TextEx::SetText(Text* text, const std::string& str) {
  if (LiveText(text)) text->set_text(str);
}
// The number overloads only convert and then call the string overload, which holds the check for a
// missing text.
void TextEx::SetText(Text* text, float value) { SetText(text, engine::ToText(value)); }
void TextEx::SetText(Text* text, int32_t value) { SetText(text, engine::ToText(static_cast<long long>(value))); }
void TextEx::SetText(Text* text, int64_t value) { SetText(text, engine::ToText(static_cast<long long>(value))); }
void TextEx::SetText(Text* text, double value) { SetText(text, engine::ToText(value)); }
void TextEx::SetTextColor(Text* text, float r, float g, float b, float a) {
  if (LiveText(text)) text->set_color({r, g, b, a});
}
// The -1 marks a missing text; GetSizeDeltaX and GetSizeDeltaY return 0 for one instead.
float TextEx::GetTextX(Text* text) { return LiveText(text) ? text->preferredWidth() : -1; }
float TextEx::GetTextY(Text* text) { return LiveText(text) ? text->preferredHeight() : -1; }
void TextEx::SetTextById(Text*, int) {}
void TextEx::SetAnchoredPosition(Text* text, float x, float y) {
  RectTransformEx::SetAnchoredPosition(TextRect(text), x, y);
}
void TextEx::SetSize(Text* text, float x, float y) {
  // Writes the size delta here because RectTransformEx::SetSize would log an error for a missing
  // rectangle, while this call stays silent.
  if (auto* r = TextRect(text)) r->set_sizeDelta({x, y});
}
void TextEx::SetSizeX(Text* text, float x) { RectTransformEx::SetSizeX(TextRect(text), x); }
void TextEx::SetSizeY(Text* text, float y) { RectTransformEx::SetSizeY(TextRect(text), y); }
// This is the size delta of the text's rectangle, not the preferred width that GetTextX returns.
float TextEx::GetSizeDeltaX(Text* text) { return RectTransformEx::GetSizeX(TextRect(text)); }
float TextEx::GetSizeDeltaY(Text* text) { return RectTransformEx::GetSizeY(TextRect(text)); }
void TextEx::SetVisible(Text* text, bool visible) {
  if (LiveText(text)) GameObjectEx::SetVisible(text->gameObject(), visible);
}
void TextEx::SetParentVisible(Text* text, bool visible) {
  // The text's own object is passed, not its parent.
  if (LiveText(text)) GameObjectEx::SetParentVisible(text->gameObject(), visible);
}
void TextEx::SetEnabled(Text* text, bool enabled, bool) {
  if (!LiveText(text)) {
    engine::Debug::LogError("TextEx.SetEnabled: the text is missing");
    return;
  }
  // Setting the state the text already has does not reach the setter.
  if (text->enabled() != enabled) text->set_enabled(enabled);
}

// Script description; scripts call these as methods of texts.
TOLVA_REFLECT {
  using namespace engine;
  using X = TextEx;
  ClassBuilder<TextEx>("", "TextEx")
      .Static()
      .Method("SetText", Overload<Text*, const std::string&>(&X::SetText), {"text", "str"})
      .Method("SetText", Overload<Text*, int64_t>(&X::SetText), {"text", "value"})
      .Method("SetText", Overload<Text*, double>(&X::SetText), {"text", "value"})
      .Method("SetTextColor", &X::SetTextColor, {"text", "r", "g", "b", "a"})
      .Method("GetTextX", &X::GetTextX, {"text"})
      .Method("GetTextY", &X::GetTextY, {"text"})
      .Method("SetTextById", &X::SetTextById, {"text", "id"})
      .Method("SetAnchoredPosition", &X::SetAnchoredPosition, {"text", "x", "y"})
      .Method("SetSize", &X::SetSize, {"text", "x", "y"})
      .Method("SetSizeX", &X::SetSizeX, {"text", "x"})
      .Method("SetSizeY", &X::SetSizeY, {"text", "y"})
      .Method("GetSizeDeltaX", &X::GetSizeDeltaX, {"text"})
      .Method("GetSizeDeltaY", &X::GetSizeDeltaY, {"text"})
      .Method("SetVisible", &X::SetVisible, {"text", "visible"})
      .Method("SetParentVisible", &X::SetParentVisible, {"text", "visible"})
      .Method("SetEnabled", &X::SetEnabled, {"text", "enabled", Arg("force", false)})
      .Extends<Text>({"SetText", "SetTextColor", "GetTextX", "GetTextY", "SetTextById", "SetAnchoredPosition",
                      "SetSize", "SetSizeX", "SetSizeY", "GetSizeDeltaX", "GetSizeDeltaY", "SetVisible",
                      "SetParentVisible", "SetEnabled"});
}
