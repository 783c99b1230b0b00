/*
 * Supplies four-component float arithmetic, with w treated like the other components in lengths,
 * dot products, interpolation and equality. It converts implicitly to and from Vector3. A Vector2
 * needs an explicit step, because C++ chains at most one user-defined conversion implicitly.
 */
#pragma once
#include <cmath>

#include "engine/core/Vector3.h"

namespace engine {

// Four-component vector (shader parameters, UI paddings). Value type.
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_ = 0, float w_ = 0) : x(x_), y(y_), z(z_), w(w_) {}
  // Sets w to 0, not 1, so a converted point carries no homogeneous coordinate.
  constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0) {}
  // Discards w without dividing by it.
  constexpr operator Vector3() const { return {x, y, z}; }

  static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
  static constexpr Vector4 one() { return {1, 1, 1, 1}; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z + w * w); }
  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vector4 Lerp(Vector4 a, Vector4 b, float t) {
    // Limits t to 0..1; t = -0.5 returns a.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  }
  friend constexpr Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
  friend constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
  friend constexpr Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
  // Approximate equality, like the other vectors.
  friend bool operator==(Vector4 a, Vector4 b) { return (a - b).sqrMagnitude() < 1e-10f; }
};

}  // namespace engine
