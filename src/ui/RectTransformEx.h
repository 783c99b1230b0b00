#pragma once
// RectTransformEx: short operations on UI rectangles for scripts
// (rect:SetSize(100, 40)). A missing rectangle does nothing or returns 0;
// SetSize logs one error line for it. Sizes are the size delta.
#include "engine/core/Vector2.h"

namespace engine {
class RectTransform;
}

class RectTransformEx {
 public:
  static void SetVisible(engine::RectTransform* r, bool visible);
  static engine::Vector2 GetOffsetMax(engine::RectTransform* r);
  static engine::Vector2 GetOffsetMin(engine::RectTransform* r);
  static void SetOffsetMax(engine::RectTransform* r, float x, float y);
  static void SetOffsetMin(engine::RectTransform* r, float x, float y);
  // The y of the upper-right offset (keeping its x).
  static void SetTop(engine::RectTransform* r, float y);
  // The y of the lower-left offset (keeping its x).
  static void SetBottom(engine::RectTransform* r, float y);
  static float GetAnchoredPositionX(engine::RectTransform* r);
  static float GetAnchoredPositionY(engine::RectTransform* r);
  static void SetAnchoredPosition(engine::RectTransform* r, float x, float y);
  static void SetAnchoredPosX(engine::RectTransform* r, float x);
  static void SetAnchoredPosY(engine::RectTransform* r, float y);
  static void SetAnchoredPositionOffset(engine::RectTransform* r, float x, float y);
  static void SetSize(engine::RectTransform* r, float width, float height);
  static void SetSizeX(engine::RectTransform* r, float x);
  static void SetSizeY(engine::RectTransform* r, float y);
  static float GetSizeX(engine::RectTransform* r);
  static float GetSizeY(engine::RectTransform* r);
  static void SetPivot(engine::RectTransform* r, float x, float y);
  static void SetAnchorMax(engine::RectTransform* r, float x, float y);
  static void SetAnchorMin(engine::RectTransform* r, float x, float y);
};
