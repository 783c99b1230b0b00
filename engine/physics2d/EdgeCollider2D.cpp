/*
 * Turns the points into separate two-sided Box2D edges, one for each neighbouring pair, so four
 * points give at most three edges and a single point gives none.
 */
#include "engine/physics2d/EdgeCollider2D.h"

#include <box2d/b2_edge_shape.h>

#include <cmath>

#include "engine/physics2d/ShapeBuilding.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void EdgeCollider2D::set_points(std::vector<Vector2> p) {
  points_ = std::move(p);
  ShapeChanged();
}

void EdgeCollider2D::BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const {
  // Adding to i instead of subtracting from size() keeps an empty list from wrapping around to a
  // huge count.
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const Vector2 a = points_[i], b = points_[i + 1];
    // A non-finite point loses only the segments that use it.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
    const b2Vec2 p1 = ScaledPoint(a + offset(), scale), p2 = ScaledPoint(b + offset(), scale);
    if ((p2 - p1).Length() <= kShapeMinExtent) continue;
    b2EdgeShape edge;
    edge.SetTwoSided(p1, p2);
    add(edge);
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<EdgeCollider2D>("engine", "EdgeCollider2D")
      .Base<Collider2D>()
      .Property("points", [](const EdgeCollider2D& c) { return c.points(); }, &EdgeCollider2D::set_points);
}
