#include "src/ui/VerticalLayoutSettings.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<VerticalLayoutSettings>("", "VerticalLayoutSettings")
      .Constructor<>()
      .Field("paddingTop", &VerticalLayoutSettings::paddingTop)
      .Field("paddingBottom", &VerticalLayoutSettings::paddingBottom)
      .Field("gap", &VerticalLayoutSettings::gap);
}
