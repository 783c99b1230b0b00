#include "src/ui/GridLayoutSettings.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<EGridConstraint>("", "EGridConstraint")
      .Member("FLEXIBLE", EGridConstraint::FLEXIBLE)
      .Member("FIXED_COLUMN_COUNT", EGridConstraint::FIXED_COLUMN_COUNT)
      .Member("FIXED_ROW_COUNT", EGridConstraint::FIXED_ROW_COUNT);
  ClassBuilder<GridLayoutSettings>("", "GridLayoutSettings")
      .Constructor<>()
      .Field("paddingLeft", &GridLayoutSettings::paddingLeft)
      .Field("paddingRight", &GridLayoutSettings::paddingRight)
      .Field("paddingTop", &GridLayoutSettings::paddingTop)
      .Field("paddingBottom", &GridLayoutSettings::paddingBottom)
      .Field("gapX", &GridLayoutSettings::gapX)
      .Field("gapY", &GridLayoutSettings::gapY)
      .Field("constraint", &GridLayoutSettings::constraint)
      .Field("constraintCount", &GridLayoutSettings::constraintCount);
}
