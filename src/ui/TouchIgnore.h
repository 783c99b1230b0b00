#pragma once
// TouchIgnore: a raycast filter that hides its UI object (and what lies
// under it) from the pointer while the UI toolkit is handling a touch.
#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

class TouchIgnore : public engine::Behaviour, public engine::ICanvasRaycastFilter {
 public:
  // False while the toolkit's stage has a touch target; true otherwise,
  // also when there is no stage.
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* eventCamera) override;
};
