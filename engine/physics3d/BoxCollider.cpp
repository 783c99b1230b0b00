#include "engine/physics3d/BoxCollider.h"

#include <cmath>
#include <limits>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Transform.h"

namespace engine {

bool BoxCollider::Intersect(Vector3 origin, Vector3 direction, float& distance, Vector3& normal) const {
  const Transform* t = transform();
  Vector3 scale = t->lossyScale();
  if (scale.x == 0 || scale.y == 0 || scale.z == 0) return false;  // a flat box has no inside to enter
  Quaternion toLocal = t->rotation().Inverse();
  // The same ray parameter in local space: the map is affine, so distances
  // along the (unit) world ray stay the ray parameter here.
  Vector3 o = t->InverseTransformPoint(origin);
  Vector3 d = toLocal * direction;
  d = {d.x / scale.x, d.y / scale.y, d.z / scale.z};

  const float oa[3] = {o.x, o.y, o.z};
  const float da[3] = {d.x, d.y, d.z};
  const float ca[3] = {center_.x, center_.y, center_.z};
  const float ha[3] = {std::fabs(size_.x) / 2, std::fabs(size_.y) / 2, std::fabs(size_.z) / 2};
  float tNear = -std::numeric_limits<float>::infinity();
  float tFar = std::numeric_limits<float>::infinity();
  int nearAxis = -1;
  float nearSign = 0;
  for (int i = 0; i < 3; ++i) {
    float lo = ca[i] - ha[i], hi = ca[i] + ha[i];
    if (da[i] == 0) {
      if (oa[i] < lo || oa[i] > hi) return false;
      continue;
    }
    float t1 = (lo - oa[i]) / da[i];
    float t2 = (hi - oa[i]) / da[i];
    // Entering through the low face means the outward normal points down the axis.
    float sign = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > tNear) {
      tNear = t1;
      nearAxis = i;
      nearSign = sign;
    }
    if (t2 < tFar) tFar = t2;
    if (tNear > tFar) return false;
  }
  if (nearAxis < 0 || tFar < 0 || tNear < 0) return false;  // behind the ray, or starting inside
  float n[3] = {0, 0, 0};
  n[nearAxis] = nearSign;
  // Normals take the inverse scale, so they stay perpendicular to stretched faces.
  normal = (t->rotation() * Vector3{n[0] / scale.x, n[1] / scale.y, n[2] / scale.z}).normalized();
  distance = tNear;
  return true;
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BoxCollider>("engine", "BoxCollider")
      .Base<Collider>()
      .Property("center", &BoxCollider::center, &BoxCollider::set_center)
      .Property("size", &BoxCollider::size, &BoxCollider::set_size);
}
