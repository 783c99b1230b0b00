#pragma once
// RectAutoSizePercent: scales its UI rectangle's size and position, once
// before the first frame, from the 1334 x 750 design resolution to the size
// of the canvas scaler's rectangle on the object or above it.
#include "engine/scene/Behaviour.h"

class RectAutoSizePercent : public engine::Behaviour {
 public:
  static constexpr float kDesignWidth = 1334;
  static constexpr float kDesignHeight = 750;

  void Start() override;
};
