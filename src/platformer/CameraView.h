#pragma once
// The width of what an orthographic camera shows: 2 x its size (half the
// view's height) x its aspect ratio.
#include "engine/render/Camera.h"

inline float CameraViewWidth(const engine::Camera& camera) {
  return 2 * camera.orthographicSize() * camera.aspect();
}
