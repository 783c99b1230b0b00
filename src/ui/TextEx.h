#pragma once
// TextEx: short operations on UI texts for scripts (text:SetText("...")).
// A missing text does nothing, GetTextX/Y return -1 for it; SetEnabled logs
// one error line for it. Numbers become their shortest decimal text ("1.5",
// "3"). SetTextById is left without effect (texts by id are the scripts').
#include <cstdint>
#include <string>

namespace engine {
class Text;
}

class TextEx {
 public:
  static void SetText(engine::Text* text, const std::string& str);
  static void SetText(engine::Text* text, float value);
  static void SetText(engine::Text* text, int32_t value);
  static void SetText(engine::Text* text, int64_t value);
  static void SetText(engine::Text* text, double value);
  static void SetTextColor(engine::Text* text, float r, float g, float b, float a);
  // The text's preferred width and height; -1 without a text.
  static float GetTextX(engine::Text* text);
  static float GetTextY(engine::Text* text);
  static void SetTextById(engine::Text* text, int id);
  static void SetAnchoredPosition(engine::Text* text, float x, float y);
  static void SetSize(engine::Text* text, float x, float y);
  static void SetSizeX(engine::Text* text, float x);
  static void SetSizeY(engine::Text* text, float y);
  static float GetSizeDeltaX(engine::Text* text);
  static float GetSizeDeltaY(engine::Text* text);
  static void SetVisible(engine::Text* text, bool visible);
  static void SetParentVisible(engine::Text* text, bool visible);
  static void SetEnabled(engine::Text* text, bool enabled, bool force);
};
