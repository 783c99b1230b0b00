/*
 * Stores only centre and half size; corners are derived on demand, and changes made through
 * corners are converted back.
 */
#pragma once
// Bounds: an axis-aligned box by centre and half size (extents). Value type.
#include <algorithm>

#include "engine/core/Vector3.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
  // Corners (0,0,0) and (4,2,2) give centre (2,1,1) and extents (2,1,1).
  static Bounds FromMinMax(Vector3 min, Vector3 max) { return Bounds((min + max) * 0.5f, max - min); }

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 mn, Vector3 mx) { *this = FromMinMax(mn, mx); }
  bool Contains(Vector3 p) const {
    Vector3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
  }
  // Boxes overlap only if their ranges meet on all three axes; touching faces count.
  bool Intersects(const Bounds& o) const {
    Vector3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
  }
  // Grows the box just enough to reach the point; one already inside leaves the corners as they
  // were.
  void Encapsulate(Vector3 p) {
    Vector3 a = min(), b = max();
    SetMinMax({std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)},
              {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)});
  }
};

}  // namespace engine
