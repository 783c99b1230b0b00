/*
 * Provides a plain colour value with named constants, usable in constant expressions.
 */
#pragma once

namespace engine {

// RGBA colour with float channels in 0..1. Value type.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  // A default colour is opaque black, since only alpha starts at 1.
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // Compares channels exactly, without tolerance, so colours that differ by rounding are unequal.
  friend constexpr bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};

}  // namespace engine
