/*
 * Builds an affine placement from translation, rotation and scale, applies it to points and splits
 * it back into parts. The first three columns hold the rotated, scaled axes and the fourth the
 * translation. The bottom row keeps its default (0, 0, 0, 1), which MultiplyPoint takes for
 * granted by never reading it.
 */
#pragma once
// Matrix4x4: a 4x4 transform matrix (column vectors, m[row][column]), as a
// local-to-world placement is kept. Value type.
#include <cmath>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 identity() { return {}; }
  // Translation times rotation times scale.
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 out;
    // Scale acts before rotation, so it stretches along the local axes. With t = (5, 0, 0), no
    // rotation and s = (2, 1, 1), MultiplyPoint turns (1, 0, 0) into (7, 0, 0).
    const Vector3 cols[3] = {r * Vector3{s.x, 0, 0}, r * Vector3{0, s.y, 0}, r * Vector3{0, 0, s.z}};
    for (int c = 0; c < 3; ++c) {
      out.m[0][c] = cols[c].x;
      out.m[1][c] = cols[c].y;
      out.m[2][c] = cols[c].z;
    }
    out.m[0][3] = t.x;
    out.m[1][3] = t.y;
    out.m[2][3] = t.z;
    return out;
  }

  Vector3 MultiplyPoint(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  Vector3 GetPosition() const { return {m[0][3], m[1][3], m[2][3]}; }

  // A rotation and scale whose product is the matrix's upper 3x3 (exact for
  // matrices without shear; a mirror shows as a negative x scale).
  void Decompose(Quaternion& rotation, Vector3& scale) const {
    Vector3 c[3];
    for (int i = 0; i < 3; ++i) c[i] = {m[0][i], m[1][i], m[2][i]};
    scale = {c[0].magnitude(), c[1].magnitude(), c[2].magnitude()};
    // Lengths lose the sign, so a negative determinant reveals a mirror. A mirror on y or z also
    // ends up in scale.x, with the rotation making up the difference.
    if (Vector3::Dot(Vector3::Cross(c[0], c[1]), c[2]) < 0) scale.x = -scale.x;
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
      const float s = (i == 0 ? scale.x : i == 1 ? scale.y : scale.z);
      // A collapsed axis gets a zero column here instead of a division by zero.
      const float inv = std::fabs(s) > 1e-12f ? 1.0f / s : 0.0f;
      r[0][i] = c[i].x * inv;
      r[1][i] = c[i].y * inv;
      r[2][i] = c[i].z * inv;
    }
    const float trace = r[0][0] + r[1][1] + r[2][2];
    // Each branch divides by four times the largest usable component, which keeps k away from
    // zero. A half turn about x has diagonal (1, -1, -1) and trace -1, so the next branch gives k
    // = 4 and x = 1.
    if (trace > 0) {
      const float k = std::sqrt(trace + 1.0f) * 2;
      rotation = {(r[2][1] - r[1][2]) / k, (r[0][2] - r[2][0]) / k, (r[1][0] - r[0][1]) / k, k / 4};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
      const float k = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2;
      rotation = {k / 4, (r[0][1] + r[1][0]) / k, (r[0][2] + r[2][0]) / k, (r[2][1] - r[1][2]) / k};
    } else if (r[1][1] > r[2][2]) {
      const float k = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2;
      rotation = {(r[0][1] + r[1][0]) / k, k / 4, (r[1][2] + r[2][1]) / k, (r[0][2] - r[2][0]) / k};
    } else {
      const float k = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2;
      rotation = {(r[0][2] + r[2][0]) / k, (r[1][2] + r[2][1]) / k, k / 4, (r[1][0] - r[0][1]) / k};
    }
  }
};

}  // namespace engine
