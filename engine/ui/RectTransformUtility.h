#pragma once
// RectTransformUtility: screen points against UI rectangles
// (`engine.RectTransformUtility` for scripts). A camera of null means the
// screen itself: world units are screen pixels there (an overlay canvas);
// with a camera, the screen point's ray meets the rectangle's plane.
// Conversions fail (false) when the ray runs parallel to the plane or the
// rectangle is missing.
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
 public:
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector3& worldPoint);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* cam);
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
};

}  // namespace engine
