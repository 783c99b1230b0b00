/*
 * Describes a rectangle by corner and size and derives its edges, center and point test from them.
 */
#pragma once
#include "engine/core/Vector2.h"

namespace engine {

// Axis-aligned rectangle: corner (x, y), size (width, height). Value type.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
  Vector2 size() const { return {width, height}; }
  // Half-open: {0, 0, 10, 10} contains (0, 0) but not (10, 5), so neighbours sharing an edge never
  // both claim a point. A zero or negative size contains nothing.
  bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
  // Exact comparison, unlike the vectors' tolerant one.
  friend constexpr bool operator==(Rect a, Rect b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};

}  // namespace engine
