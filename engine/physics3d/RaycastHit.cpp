#include "engine/physics3d/RaycastHit.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Transform.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RaycastHit>("engine", "RaycastHit")
      .Constructor<>()
      .Field("point", &RaycastHit::point)
      .Field("normal", &RaycastHit::normal)
      .Field("distance", &RaycastHit::distance)
      .Property("collider", [](const RaycastHit& h) { return h.collider.get(); })
      .Property("transform", &RaycastHit::transform);
}
