/*
 * Dresses a skeleton in a skin of its own and swaps attachments on it. Start and Update both
 * launch the coroutine Dress, which waits for a texture and then goes through ChangeEquip to
 * Equip, where the skin is changed and the skeleton refreshed. The first run has to build
 * equipsSkin_, because Equip does nothing without it. OptimizeSkin is separate: it merges the
 * skins in use into one with its own atlas and material.
 */
#include "src/skeletal/ChangeEqupe.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/skeleton/SkinRepacker.h"
#include "engine/time/Time.h"
#include "src/assets/AssetBundleManager.h"

namespace Qirel {

using engine::Debug;
using engine::Format;
using engine::Ref;

// Null until the animation component exists and is valid; callers take that as a reason to stop.
engine::Skeleton* ChangeEqupe::skeleton() const {
  return skeletonAnimation && skeletonAnimation->valid() ? skeletonAnimation->skeleton() : nullptr;
}

// The order matters: the setup pose makes the slots take their attachments from the current skin,
// and the animation's pose is then laid over it. The other way round, the setup pose would wipe
// out the animated one.
void ChangeEqupe::Refresh() {
  engine::Skeleton* sk = skeleton();
  if (!sk) return;
  sk->SetSlotsToSetupPose();
  skeletonAnimation->ApplyPose();
}

// Values already assigned are kept; only empty ones are filled from the object's own component.
void ChangeEqupe::Start() {
  if (!skeletonAnimation) skeletonAnimation = Ref<engine::SkeletonAnimation>(GetComponent<engine::SkeletonAnimation>());
  if (skeletonAnimation && !skeletonDataAsset) skeletonDataAsset = skeletonAnimation->skeletonDataAsset;
  StartCoroutine(Dress(true));
}

void ChangeEqupe::Update() {
  test += engine::Time::deltaTime();
  if (test > 5) {
    // At this size neighbouring floats are 1 apart, so adding a frame time below half a second is
    // lost in rounding and the timer does not climb back to 5.
    test = -9999999;  // once
    StartCoroutine(Dress(false));
  }
}

engine::Routine ChangeEqupe::Dress(bool buildSkin) {
  if (buildSkin) {
    engine::Skeleton* sk = skeleton();
    if (!sk) {
      Debug::LogError(Format("ChangeEqupe {0}: no skeleton with data", name()));
      co_return;
    }
    equipsSkin_ = engine::MakeRef<engine::Skin>("Equips");
    // An unknown template name is no error: the skin just starts empty.
    if (engine::Skin* templ = sk->data().FindSkin(templateSkinName)) equipsSkin_->AddAttachments(*templ);
    sk->SetSkin(equipsSkin_);
    Refresh();
  }
  std::shared_ptr<BaseAssetAsyncLoader> loader =
      AssetBundles::AssetBundleManager::Instance()->LoadAssetAsync(kWeaponTexture, engine::TypeOf<engine::Texture2D>());
  if (!loader) co_return;
  // The coroutine is suspended here until the load ends, so the skin built above is already
  // showing meanwhile.
  co_await loader;
  auto* texture = dynamic_cast<engine::Texture2D*>(loader->asset.get());
  // Takes its own hold on the texture before the loader is disposed. It is empty if the load
  // failed or gave another kind of asset.
  Ref<engine::Texture2D> held(texture);
  loader->Dispose();
  if (!held) co_return;
  std::string error;
  // The lower 220 by 220 pixels with the pivot in the middle; at 100 pixels per unit that is 2.2
  // units a side.
  Ref<engine::Sprite> sprite = engine::Sprite::Create(held, engine::Rect(0, 0, 220, 220), {0.5f, 0.5f}, 100.0f,
                                                      held->name(), error);
  if (!sprite) {
    Debug::LogError(Format("ChangeEqupe: {0}", error));
    co_return;
  }
  ChangeEquip(SpineAsset(EquipType::Gun, sprite, "x", 0));
}

void ChangeEqupe::ChangeEquip(const SpineAsset& /*asset*/) {
  engine::Skeleton* sk = skeleton();
  if (!sk) return;
  const int index = sk->data().FindSlotIndex("gun");
  engine::Skin* base = sk->data().FindSkin("base");
  // The slot index is tested first, as a missing slot gives a negative one.
  engine::Attachment* attachment = base && index >= 0 ? base->GetAttachment(index, "gun") : nullptr;
  if (!attachment) {
    Debug::LogError("ChangeEqupe: the skin \"base\" has no \"gun\" on a slot \"gun\"");
    return;
  }
  Equip(index, "gun", attachment);
}

// Sets the skin again each time, so an earlier result of OptimizeSkin is taken off the skeleton by
// the next equip.
void ChangeEqupe::Equip(int slotIndex, const std::string& attachmentName, engine::Attachment* attachment) {
  engine::Skeleton* sk = skeleton();
  if (!sk || !equipsSkin_) return;
  equipsSkin_->SetAttachment(slotIndex, attachmentName, Ref<engine::Attachment>(attachment));
  sk->SetSkin(equipsSkin_);
  Refresh();
  ++equipCount_;
}

void ChangeEqupe::OptimizeSkin() {
  engine::Skeleton* sk = skeleton();
  if (!sk || !skeletonAnimation->skeletonDataAsset || skeletonAnimation->skeletonDataAsset->atlasAssets.empty()) return;
  const auto& atlas = skeletonAnimation->skeletonDataAsset->atlasAssets.front();
  engine::Material* source = atlas ? atlas->PrimaryMaterial() : nullptr;
  if (!source) return;
  if (!collectedSkin_) collectedSkin_ = engine::MakeRef<engine::Skin>("Collected skin");
  // A scratch skin reused between calls, so what an interrupted earlier call left behind must go
  // first.
  collectedSkin_->Clear();
  if (sk->data().defaultSkin) collectedSkin_->AddAttachments(*sk->data().defaultSkin);
  if (equipsSkin_) collectedSkin_->AddAttachments(*equipsSkin_);
  engine::RepackOptions options;  // 1024, 2 pixels, RGBA 8 bits, no mipmaps; the cache is kept
  Ref<engine::Material> material;
  Ref<engine::Texture2D> texture;
  std::string error;
  Ref<engine::Skin> repacked = engine::SkinRepacker::GetRepackedSkin(*collectedSkin_, "Repacked skin", *source, material,
                                                                     texture, options, error);
  if (!repacked) {
    Debug::LogError(Format("ChangeEqupe: {0}", error));
    return;
  }
  // Reached only after a successful repack; on failure the skeleton keeps its skin and the old
  // material and atlas.
  engine::Object::Destroy(runtimeMaterial.get());
  engine::Object::Destroy(runtimeAtlas.get());
  runtimeMaterial = material;
  runtimeAtlas = texture;
  collectedSkin_->Clear();
  sk->SetSkin(repacked);
  Refresh();
}

}  // namespace Qirel

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Qirel::ChangeEqupe;
  ClassBuilder<ChangeEqupe>("Qirel", "ChangeEqupe")
      .Base<Behaviour>()
      .Field("skeletonAnimation", &ChangeEqupe::skeletonAnimation)
      .Field("templateSkinName", &ChangeEqupe::templateSkinName)
      .Field("runtimeMaterial", &ChangeEqupe::runtimeMaterial)
      .Field("runtimeAtlas", &ChangeEqupe::runtimeAtlas)
      .Field("skeletonDataAsset", &ChangeEqupe::skeletonDataAsset)
      .Field("sourceMaterial", &ChangeEqupe::sourceMaterial)
      .Field("test", &ChangeEqupe::test)
      .Method("ChangeEquip", [](ChangeEqupe& c, const Qirel::SpineAsset& a) { c.ChangeEquip(a); }, {"asset"})
      .Method("Equip", &ChangeEqupe::Equip, {"slotIndex", "attachmentName", "attachment"})
      .Method("OptimizeSkin", &ChangeEqupe::OptimizeSkin);
}
