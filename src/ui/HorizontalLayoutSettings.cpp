#include "src/ui/HorizontalLayoutSettings.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<HorizontalLayoutSettings>("", "HorizontalLayoutSettings")
      .Constructor<>()
      .Field("paddingLeft", &HorizontalLayoutSettings::paddingLeft)
      .Field("paddingRight", &HorizontalLayoutSettings::paddingRight)
      .Field("gap", &HorizontalLayoutSettings::gap);
}
