#pragma once
// RectFullScreen: sizes its UI rectangle, once before the first frame, to
// cover the canvas above it (the nearest ancestor with a canvas scaler)
// while keeping its aspect ratio. A rectangle or canvas without area is
// left as it is.
#include "engine/scene/Behaviour.h"

class RectFullScreen : public engine::Behaviour {
 public:
  void Start() override;
};
