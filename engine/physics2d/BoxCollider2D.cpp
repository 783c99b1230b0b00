/*
 * Supplies the base collider with a single Box2D box made from the size, offset and scale; a size
 * change makes the base rebuild its fixtures through BuildShapes.
 */
#include "engine/physics2d/BoxCollider2D.h"

#include <box2d/b2_polygon_shape.h>

#include <cmath>

#include "engine/physics2d/ShapeBuilding.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void BoxCollider2D::set_size(Vector2 s) {
  size_ = s;
  ShapeChanged();
}

void BoxCollider2D::BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const {
  const float hx = std::fabs(size_.x * scale.x) / 2, hy = std::fabs(size_.y * scale.y) / 2;
  // The negated comparisons also turn away a NaN extent, which `<=` would let through to Box2D.
  if (!(hx > kShapeMinExtent) || !(hy > kShapeMinExtent)) return;
  b2PolygonShape box;
  box.SetAsBox(hx, hy, ScaledPoint(offset(), scale), 0);
  add(box);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BoxCollider2D>("engine", "BoxCollider2D")
      .Base<Collider2D>()
      .Property("size", &BoxCollider2D::size, &BoxCollider2D::set_size);
}
