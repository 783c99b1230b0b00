#pragma once
// SpineChangeSkin: changes what a skeleton wears at run time. It keeps a
// skin "Equips" that starts as a copy of the template skin "boy", replaces
// single attachments in it with clones of the template's attachment
// remapped onto sprites or textures, and on request repacks everything the
// skeleton shows into one runtime atlas drawn with one material.
//
// Typical use: ChangeShin / ChangeShinTexture2D / ChangeSkinTexture2DAll any
// number of times, then RefreshSkeletonAttachments (separate textures,
// several materials) or OptimizeSkin (one atlas). ReSetSkin returns to the
// template look. Each OptimizeSkin replaces the previous runtime atlas and
// material (destroyed once the new pair exists), so at most one pair lives.
//
// Without a skeletal-animation component with data on its object it logs
// one line at creation and its operations do nothing.
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/reflect/Value.h"
#include "engine/scene/Behaviour.h"
#include "engine/skeleton/SkeletonAnimation.h"

class SpineChangeSkin : public engine::Behaviour {
 public:
  void Awake() override;

  void ReSetSkin();
  // `skinani` none: the new equips skin starts empty.
  void ReAppSetSkin(engine::Skin* skinani);
  void RefreshSkeletonAttachments();
  // `width` and `height` are accepted and not used.
  void ChangeShin(const std::string& slot, const std::string& attachmentName, engine::Sprite* sprite, float offsetX,
                  float offsetY, int width, int height);
  void ChangeShinTexture2D(const std::string& slot, const std::string& attachmentName, engine::Texture2D* texture2d,
                           float offsetX, float offsetY);
  // Applies the SLOT records of `list` in order; other elements are skipped, nil does nothing.
  void ChangeSkinTexture2DAll(const engine::Value& list);
  engine::Ref<engine::Attachment> GenerateAttachment(int slotIndex, const std::string& tSkinName,
                                                     const std::string& attachmentName, engine::Sprite* sprite);
  void OptimizeSkin();

  // What it holds, for tests and tools.
  engine::Skin* equipsSkin() const { return equipsSkin_.get(); }
  engine::Skin* collectedSkin() const { return collectedSkin_.get(); }
  engine::Material* runtimeMaterial() const { return runtimeMaterial_.get(); }
  engine::Texture2D* runtimeAtlas() const { return runtimeAtlas_.get(); }

 private:
  engine::Skeleton* skeleton() const;
  engine::Ref<engine::SkeletonAnimation> skeletonAnimation_;
  engine::Ref<engine::SkeletonDataAsset> dataAsset_;
  engine::Ref<engine::Material> sourceMaterial_;
  engine::Ref<engine::SkeletonData> skeletonData_;
  bool applyPMA_ = true;
  engine::Ref<engine::Skin> templateSkin_;
  engine::Ref<engine::Skin> equipsSkin_;
  engine::Ref<engine::Skin> collectedSkin_;
  engine::Ref<engine::Material> runtimeMaterial_;
  engine::Ref<engine::Texture2D> runtimeAtlas_;
};
