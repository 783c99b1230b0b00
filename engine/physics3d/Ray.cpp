#include "engine/physics3d/Ray.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Ray>("engine", "Ray")
      .Constructor<Vector3, Vector3>({"origin", "direction"})
      .Property("origin", [](const Ray& r) { return r.origin; }, [](Ray& r, Vector3 v) { r.origin = v; })
      .Property("direction", [](const Ray& r) { return r.direction; },
                [](Ray& r, Vector3 v) { r.direction = v.normalized(); })
      .Method("GetPoint", &Ray::GetPoint, {"distance"});
}
