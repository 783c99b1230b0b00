#pragma once
// SpecialColliderImage (the name scripts and scenes use): a UI image whose clickable area is a polygon
// instead of its whole rectangle.
//
// The polygon is `colliderPoints`, in the rectangle's own coordinates (the
// pivot at 0), tested even-odd. Without points (fewer than three) the image
// answers with its own test: the point lies in its rectangle. An image that
// is not a raycast target accepts nothing.
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

class SpecialColliderImage : public engine::Image {
 public:
  std::vector<engine::Vector2> colliderPoints;

  bool IsRaycastLocationValid(engine::Vector2 sp, engine::Camera* eventCamera) override;

  // Whether `p` lies inside the polygon `points` (even-odd rule).
  static bool PolygonContains(const std::vector<engine::Vector2>& points, engine::Vector2 p);
};
