#include "src/skeletal/GhostImange.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GhostImange>("", "GhostImange")
      .NoFactory()
      .Field("mesh", &GhostImange::mesh)
      .Field("material", &GhostImange::material)
      .Field("duration", &GhostImange::duration)
      .Field("time", &GhostImange::time);
}
