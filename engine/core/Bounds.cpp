#include "engine/core/Bounds.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Bounds>("engine", "Bounds")
      .Constructor<Vector3, Vector3>({"center", "size"})
      .Property("center", [](const Bounds& b) { return b.center; }, [](Bounds& b, Vector3 v) { b.center = v; })
      .Property("extents", [](const Bounds& b) { return b.extents; }, [](Bounds& b, Vector3 v) { b.extents = v; })
      .Property("size", &Bounds::size, [](Bounds& b, Vector3 v) { b.extents = v * 0.5f; })
      .Property("min", &Bounds::min)
      .Property("max", &Bounds::max)
      .Method("SetMinMax", &Bounds::SetMinMax, {"min", "max"})
      .Method("Contains", &Bounds::Contains, {"point"})
      .Method("Intersects", &Bounds::Intersects, {"bounds"})
      .Method("Encapsulate", &Bounds::Encapsulate, {"point"});
}
