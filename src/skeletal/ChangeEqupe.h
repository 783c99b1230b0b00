#pragma once
// ChangeEqupe: a self-running demonstration of attachment swapping on a
// weapon slot. Before its first frame it dresses the skeleton in a skin
// "Equips" copied from `templateSkinName`, loads the texture
// "DressItem/weapon/gun-freeze.png" through the asset bundle manager and
// equips the "gun" attachment of the skin "base" on the slot "gun"; five
// seconds later it loads and equips once more (without rebuilding the skin).
#include <string>

#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "src/skeletal/SpineAsset.h"

namespace Qirel {

class ChangeEqupe : public engine::Behaviour {
 public:
  static constexpr const char* kWeaponTexture = "DressItem/weapon/gun-freeze.png";

  engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
  std::string templateSkinName;
  engine::Ref<engine::Material> runtimeMaterial;
  engine::Ref<engine::Texture2D> runtimeAtlas;
  engine::Ref<engine::SkeletonDataAsset> skeletonDataAsset;
  engine::Ref<engine::Material> sourceMaterial;
  float test = 0;

  void Start() override;
  void Update() override;

  void ChangeEquip(const SpineAsset& asset);
  void Equip(int slotIndex, const std::string& attachmentName, engine::Attachment* attachment);
  void OptimizeSkin();

  engine::Skin* equipsSkin() const { return equipsSkin_.get(); }
  // How many times an equip was made (both routines count).
  int equipCount() const { return equipCount_; }

 private:
  engine::Skeleton* skeleton() const;
  void Refresh();
  engine::Routine Dress(bool buildSkin);
  engine::Ref<engine::Skin> equipsSkin_;
  engine::Ref<engine::Skin> collectedSkin_;
  int equipCount_ = 0;
};

}  // namespace Qirel
