#include "engine/physics2d/PolygonCollider2D.h"

#include <box2d/b2_polygon_shape.h>

#include <cmath>

#include "engine/physics2d/ShapeBuilding.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {
// Box2D's hull turns a set that spans no area (after it merges points
// closer than half its slop) into a unit box; test first so such a set
// makes nothing.
bool PolygonPartSpansArea(const b2Vec2* p, int n) {
  std::vector<b2Vec2> kept;
  for (int i = 0; i < n; ++i) {
    bool unique = true;
    for (const b2Vec2& k : kept) unique = unique && b2DistanceSquared(k, p[i]) >= 0.25f * b2_linearSlop * b2_linearSlop;
    if (unique) kept.push_back(p[i]);
  }
  for (size_t i = 1; i + 1 < kept.size(); ++i)
    for (size_t j = i + 1; j < kept.size(); ++j)
      if (std::fabs(b2Cross(kept[i] - kept[0], kept[j] - kept[0])) > kShapeMinExtent * kShapeMinExtent) return true;
  return false;
}
}  // namespace

void PolygonCollider2D::set_points(std::vector<Vector2> p) {
  points_ = std::move(p);
  ShapeChanged();
}

void PolygonCollider2D::BuildShapes(Vector2 scale, const std::function<void(const b2Shape&)>& add) const {
  std::vector<b2Vec2> pts;
  pts.reserve(points_.size());
  for (Vector2 p : points_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    pts.push_back(ScaledPoint(p + offset(), scale));
  }
  const int n = static_cast<int>(pts.size());
  if (n < 3) return;
  b2PolygonShape part;
  if (n <= b2_maxPolygonVertices) {
    if (!PolygonPartSpansArea(pts.data(), n)) return;
    part.Set(pts.data(), n);
    add(part);
    return;
  }
  for (int i = 1; i + 1 < n; ++i) {
    const b2Vec2 tri[3] = {pts[0], pts[i], pts[i + 1]};
    if (!PolygonPartSpansArea(tri, 3)) continue;
    part.Set(tri, 3);
    add(part);
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PolygonCollider2D>("engine", "PolygonCollider2D")
      .Base<Collider2D>()
      .Property("points", [](const PolygonCollider2D& c) { return c.points(); }, &PolygonCollider2D::set_points);
}
