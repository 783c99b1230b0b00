/*
 * Converts between screen points and UI rectangles by meeting a ray with the rectangle's plane.
 * The calls build on each other: the containment test needs the local point, which needs the world
 * point. A failure at the bottom passes up as false, with the output point left at zero.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/physics3d/Ray.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
  worldPoint = {};
  const Transform* t = rect ? rect->transform() : nullptr;
  if (!t) return false;
  const Vector3 origin = t->position();
  // The sign of the normal doesn't matter, because it appears in both the numerator and the
  // denominator of the distance.
  const Vector3 normal = t->rotation() * Vector3::back();
  Ray ray;
  if (cam) {
    ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
  } else {
    // The screen itself: world units are pixels, looking along +z.
    ray.origin = {screenPoint.x, screenPoint.y, origin.z - 1000};
    // Starting 1000 units before the rectangle's origin and looking along z leaves x and y equal
    // to the screen point when the ray meets an unrotated rectangle.
    ray.direction = Vector3::forward();
  }
  const float denom = Vector3::Dot(ray.direction, normal);
  // A ray almost parallel to the plane would divide by nearly zero.
  if (std::fabs(denom) < 1e-6f) return false;
  // For an unrotated rectangle at z 5 and no camera, the ray starts at z -995; the dot product is
  // -1000 and denom is -1, so dist is 1000 and the hit lies at z 5.
  const float dist = Vector3::Dot(origin - ray.origin, normal) / denom;
  if (!std::isfinite(dist)) return false;
  worldPoint = ray.origin + ray.direction * dist;
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
  localPoint = {};
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
  // The rectangle is known to be non-null here, since the call above fails without one. The result
  // is relative to the pivot, the transform's origin.
  const Vector3 local = rect->transform()->InverseTransformPoint(world);
  localPoint = {local.x, local.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
  // rect() uses the same pivot-based coordinates as the local point, so the two compare directly:
  // a 100 by 40 rectangle with pivot 0.5 spans -50..50 and -20..20.
  const Rect r = rect->rect();
  // Edges included on both sides, so a point on the border of two touching rectangles hits both.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
  // Without a camera, world units already are pixels, so x and y pass through.
  if (!cam) return {worldPoint.x, worldPoint.y};
  const Vector3 s = cam->WorldToScreenPoint(worldPoint);
  return {s.x, s.y};
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RectTransformUtility>("engine", "RectTransformUtility")
      .Static()
      .StaticMethod("ScreenPointToWorldPointInRectangle",
                    [](const RectTransform* rect, Vector2 sp, const Camera* cam, Vector3& world) {
                      return RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, sp, cam, world);
                    },
                    {"rect", "screenPoint", "cam", "worldPoint"})
      .StaticMethod("ScreenPointToLocalPointInRectangle",
                    [](const RectTransform* rect, Vector2 sp, const Camera* cam, Vector2& local) {
                      return RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, sp, cam, local);
                    },
                    {"rect", "screenPoint", "cam", "localPoint"})
      .StaticMethod("RectangleContainsScreenPoint",
                    [](const RectTransform* rect, Vector2 sp, const Camera* cam) {
                      return RectTransformUtility::RectangleContainsScreenPoint(rect, sp, cam);
                    },
                    {"rect", "screenPoint", Arg("cam", Value())})
      .StaticMethod("WorldToScreenPoint", &RectTransformUtility::WorldToScreenPoint, {"cam", "worldPoint"});
}
