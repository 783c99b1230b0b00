#include "engine/ui/BaseRaycaster.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Camera.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RaycastResult>("engine", "RaycastResult")
      .Constructor<>()
      .Property("gameObject", [](const RaycastResult& r) { return r.gameObject.get(); })
      .Property("module", [](const RaycastResult& r) { return r.module.get(); })
      .Field("distance", &RaycastResult::distance)
      .Field("sortingLayer", &RaycastResult::sortingLayer)
      .Field("sortingOrder", &RaycastResult::sortingOrder)
      .Field("depth", &RaycastResult::depth)
      .Field("screenPosition", &RaycastResult::screenPosition)
      .Field("worldPosition", &RaycastResult::worldPosition)
      .Field("worldNormal", &RaycastResult::worldNormal)
      .Property("isValid", &RaycastResult::isValid);
  ClassBuilder<BaseRaycaster>("engine", "BaseRaycaster")
      .Base<Behaviour>()
      .Property("eventCamera", &BaseRaycaster::eventCamera)
      .Property("sortOrderPriority", &BaseRaycaster::sortOrderPriority)
      .Property("renderOrderPriority", &BaseRaycaster::renderOrderPriority);
}
