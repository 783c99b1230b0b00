/*
 * Describes SpineAsset to the scripts, with a constructor taking all four values and access to
 * each field.
 */
#include "src/skeletal/SpineAsset.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Qirel::SpineAsset;
  ClassBuilder<SpineAsset>("Qirel", "SpineAsset")
      .Constructor(
          [](Qirel::EquipType type, Sprite* sprite, std::string description, int stats) {
            // Scripts hand over a plain sprite pointer; it is wrapped in a Ref because the record
            // stores one.
            return std::make_shared<SpineAsset>(type, Ref<Sprite>(sprite), std::move(description), stats);
          },
          {"equipType", "sprite", "description", "yourStats"})
      .Field("equipType", &SpineAsset::equipType)
      .Field("sprite", &SpineAsset::sprite)
      .Field("description", &SpineAsset::description)
      .Field("yourStats", &SpineAsset::yourStats);
}
