#pragma once
// SpineAsset: one piece of equipment for ChangeEqupe: its kind, its image,
// a description and a stat. Plain record.
#include <string>

#include "engine/assets/Sprite.h"
#include "src/skeletal/EquipType.h"

namespace Qirel {

class SpineAsset {
 public:
  SpineAsset() = default;
  SpineAsset(EquipType equipType_, engine::Ref<engine::Sprite> sprite_, std::string description_, int yourStats_)
      : equipType(equipType_), sprite(std::move(sprite_)), description(std::move(description_)), yourStats(yourStats_) {}

  EquipType equipType = EquipType::Gun;
  engine::Ref<engine::Sprite> sprite;
  std::string description;
  int yourStats = 0;
};

}  // namespace Qirel
