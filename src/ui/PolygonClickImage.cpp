/*
 * Decides whether a screen point hits the image: the point is converted to the rectangle's local
 * space, then tested against the polygon or, without one, the rectangle.
 */
#include "src/ui/PolygonClickImage.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

bool SpecialColliderImage::PolygonContains(const std::vector<engine::Vector2>& points, engine::Vector2 p) {
  bool inside = false;
  const size_t n = points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const engine::Vector2 a = points[i], b = points[j];
    // The first test keeps only edges that cross p's horizontal line, so the division never sees
    // b.y equal to a.y. Each crossing to the right of p flips the result: in a square from (0, 0)
    // to (4, 4), p (1, 2) crosses only the side at x = 4 and is inside.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool SpecialColliderImage::IsRaycastLocationValid(engine::Vector2 sp, engine::Camera* eventCamera) {
  if (!raycastTarget()) return false;
  engine::RectTransform* rect = rectTransform();
  if (!rect) return false;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, sp, eventCamera, local)) return false;
  if (colliderPoints.size() < 3) return rect->rect().Contains(local);
  return PolygonContains(colliderPoints, local);
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SpecialColliderImage>("", "SpecialColliderImage")
      .Base<Image>()
      .Field("colliderPoints", &SpecialColliderImage::colliderPoints)
      .Method("IsRaycastLocationValid", &SpecialColliderImage::IsRaycastLocationValid, {"sp", "eventCamera"});
}
