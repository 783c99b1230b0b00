#include "src/skeletal/SLOT.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SLOT>("", "SLOT")
      .Constructor()
      .Field("slot", &SLOT::slot)
      .Field("attachmentName", &SLOT::attachmentName)
      .Field("texture2d", &SLOT::texture2d)
      .Field("offsetX", &SLOT::offsetX)
      .Field("offsetY", &SLOT::offsetY);
}
