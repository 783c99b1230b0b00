/*
 * Approximates a capsule with up to three Box2D shapes: a circle at each end and a box between
 * them. The setters store a value and trigger a rebuild, which calls BuildShapes again with the
 * placed scale.
 */
#include "engine/physics2d/CapsuleCollider2D.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>

#include "engine/physics2d/ShapeBuilding.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void CapsuleCollider2D::set_size(Vector2 s) {
  size_ = s;
  ShapeChanged();
}

void CapsuleCollider2D::set_direction(CapsuleDirection2D d) {
  direction_ = d;
  ShapeChanged();
}

void CapsuleCollider2D::BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const {
  const float w = std::fabs(size_.x * scale.x), h = std::fabs(size_.y * scale.y);
  const b2Vec2 centre = ScaledPoint(offset(), scale);
  const bool vertical = direction_ == CapsuleDirection2D::Vertical;
  // The default size (0.5, 1), vertical at scale 1, gives across 0.5, r 0.25 and half 0.25:
  // circles at 0.25 above and below the centre, and a box 0.5 by 0.5 between them.
  const float across = vertical ? w : h, along = vertical ? h : w;
  const float r = across / 2;
  if (!(r > kShapeMinExtent)) return;
  // Two round ends joined by a box; a capsule no longer than wide is one circle.
  const float half = std::max(0.0f, along / 2 - r);
  const b2Vec2 axis = vertical ? b2Vec2(0, half) : b2Vec2(half, 0);
  b2CircleShape end;
  end.m_radius = r;
  end.m_p = centre + axis;
  add(end);
  // With no straight part the second circle would lie on the first and the box would have no
  // thickness, so the first circle stands for the whole.
  if (half <= kShapeMinExtent) return;
  end.m_p = centre - axis;
  add(end);
  b2PolygonShape middle;
  middle.SetAsBox(vertical ? r : half, vertical ? half : r, centre, 0);
  add(middle);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<CapsuleDirection2D>("engine", "CapsuleDirection2D")
      .Member("Vertical", CapsuleDirection2D::Vertical)
      .Member("Horizontal", CapsuleDirection2D::Horizontal);
  ClassBuilder<CapsuleCollider2D>("engine", "CapsuleCollider2D")
      .Base<Collider2D>()
      .Property("size", &CapsuleCollider2D::size, &CapsuleCollider2D::set_size)
      .Property("direction", &CapsuleCollider2D::direction, &CapsuleCollider2D::set_direction);
}
