/*
 * Passes the flag straight to a static engine service, so the component keeps no state of its own,
 * and registers the method for scripts.
 */
#include "src/core/UICompatibility.h"

#include "engine/input/GestureService.h"
#include "engine/reflect/ClassBuilder.h"

void UICompatibility::SetCompatibility(bool value) { engine::GestureService::SetUICompatibility(value); }

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UICompatibility>("", "UICompatibility")
      .Base<Behaviour>()
      .Method("SetCompatibility", &UICompatibility::SetCompatibility, {"value"});
}
