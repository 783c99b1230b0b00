#include "src/skeletal/EquipType.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<Qirel::EquipType>("Qirel", "EquipType").Member("Gun", Qirel::EquipType::Gun).Member("Goggles", Qirel::EquipType::Goggles);
}
