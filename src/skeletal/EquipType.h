#pragma once
// EquipType: the kinds of equipment the weapon-slot demonstration knows.
namespace Qirel {

enum class EquipType { Gun = 0, Goggles = 1 };

}  // namespace Qirel
