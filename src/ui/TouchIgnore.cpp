/*
 * Gives the UI toolkit precedence over this object: while the current stage has a touch target,
 * raycasts are refused; without a stage or target, they are accepted at any point.
 */
#include "src/ui/TouchIgnore.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Camera.h"
#include "engine/toolkit/GObject.h"
#include "engine/toolkit/ToolkitStage.h"

bool TouchIgnore::IsRaycastLocationValid(engine::Vector2, engine::Camera*) {
  engine::ToolkitStage* stage = engine::ToolkitStage::current();
  return !(stage && stage->touchTarget());
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TouchIgnore>("", "TouchIgnore")
      .Base<Behaviour>()
      .Method("IsRaycastLocationValid", &TouchIgnore::IsRaycastLocationValid, {"screenPoint", "eventCamera"});
}
