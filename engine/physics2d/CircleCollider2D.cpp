/*
 * Supplies the base collider with one Box2D circle, rebuilt when the radius changes.
 */
#include "engine/physics2d/CircleCollider2D.h"

#include <box2d/b2_circle_shape.h>

#include <algorithm>
#include <cmath>

#include "engine/physics2d/ShapeBuilding.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void CircleCollider2D::set_radius(float r) {
  radius_ = r;
  ShapeChanged();
}

void CircleCollider2D::BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const {
  // The absolute values let a mirrored object keep a valid radius: 0.5 under scale (2, -3) gives
  // 0.5 * 3 = 1.5.
  const float r = std::fabs(radius_) * std::max(std::fabs(scale.x), std::fabs(scale.y));
  // Written as a negation so that a NaN radius is left out too.
  if (!(r > kShapeMinExtent)) return;
  b2CircleShape circle;
  circle.m_p = ScaledPoint(offset(), scale);
  circle.m_radius = r;
  add(circle);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<CircleCollider2D>("engine", "CircleCollider2D")
      .Base<Collider2D>()
      .Property("radius", &CircleCollider2D::radius, &CircleCollider2D::set_radius);
}
