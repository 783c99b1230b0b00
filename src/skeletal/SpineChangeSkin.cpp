/*
 * Lets scripts replace single images of a skeleton's skin. Awake finds the skeleton and its data,
 * then puts on "Equips", a private skin filled from the skin "boy". The change methods narrow down
 * step by step: a list to textures, a texture to a sprite, a sprite to a remapped attachment,
 * which is stored in "Equips". Storing does not refresh the slots; RefreshSkeletonAttachments does
 * that. OptimizeSkin then bakes the default skin and "Equips" into one skin with a single atlas,
 * leaving "Equips" itself as it was.
 */
#include "src/skeletal/SpineChangeSkin.h"

#include <exception>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/skeleton/SkinRepacker.h"
#include "src/skeletal/SLOT.h"

using engine::Debug;
using engine::Format;
using engine::Ref;

void SpineChangeSkin::Awake() {
  engine::SkeletonAnimation* sa = GetComponent<engine::SkeletonAnimation>();
  // The animation component may not have been set up yet when this runs, so it is initialized here
  // if it has data.
  if (sa && !sa->valid() && sa->skeletonDataAsset) sa->Initialize();
  if (!sa || !sa->valid()) {
    Debug::LogError(Format("SpineChangeSkin {0}: no skeleton with data on the object", gameObject()->name()));
    return;
  }
  // Set only after the checks, so after a failed Awake skeleton() stays null and the skin methods
  // that ask it do nothing.
  skeletonAnimation_ = Ref<engine::SkeletonAnimation>(sa);
  dataAsset_ = sa->skeletonDataAsset;
  if (!dataAsset_->atlasAssets.empty() && dataAsset_->atlasAssets.front())
    sourceMaterial_ = Ref<engine::Material>(dataAsset_->atlasAssets.front()->PrimaryMaterial());
  skeletonData_ = sa->skeleton()->dataRef();
  // Empty if the data has no such skin; ReSetSkin then puts on an empty "Equips".
  templateSkin_ = Ref<engine::Skin>(skeletonData_->FindSkin("boy"));
  ReSetSkin();
}

engine::Skeleton* SpineChangeSkin::skeleton() const {
  return skeletonAnimation_ && skeletonAnimation_->valid() ? skeletonAnimation_->skeleton() : nullptr;
}

// Drops every change made so far and returns to the template's attachments.
void SpineChangeSkin::ReSetSkin() { ReAppSetSkin(templateSkin_.get()); }

void SpineChangeSkin::ReAppSetSkin(engine::Skin* skinani) {
  engine::Skeleton* sk = skeleton();
  if (!sk) return;
  // A new skin each time, so the one passed in is only copied from and later changes do not reach
  // it.
  auto equips = engine::MakeRef<engine::Skin>("Equips");
  if (skinani) equips->AddAttachments(*skinani);
  equipsSkin_ = equips;
  sk->SetSkin(equips);
  RefreshSkeletonAttachments();
}

// Setup pose first, so the slots take their attachments from the current skin, then the
// animation's pose on top. Call it after a batch of changes; one refresh covers them all.
void SpineChangeSkin::RefreshSkeletonAttachments() {
  engine::Skeleton* sk = skeleton();
  if (!sk) return;
  sk->SetSlotsToSetupPose();
  skeletonAnimation_->ApplyPose();
}

// Finds the attachment by slot and name in the given skin and returns a copy that draws the sprite
// instead. The original is left alone, as it belongs to data other skeletons may share. Each
// failure is logged and gives an empty Ref.
Ref<engine::Attachment> SpineChangeSkin::GenerateAttachment(int slotIndex, const std::string& tSkinName,
                                                            const std::string& attachmentName, engine::Sprite* sprite) {
  engine::SkeletonData* data = dataAsset_ ? dataAsset_->GetSkeletonData(true) : nullptr;
  engine::Skin* skin = data ? data->FindSkin(tSkinName) : nullptr;
  engine::Attachment* templ = skin ? skin->GetAttachment(slotIndex, attachmentName) : nullptr;
  if (!templ) {
    Debug::LogError(
        Format("skin {0} slotIndex {1} attachmentName {2} ==》attachment=null", tSkinName, slotIndex, attachmentName));
    return {};
  }
  if (!sprite) {
    Debug::LogError(Format("SpineChangeSkin: no sprite for {0} of slot {1}", attachmentName, slotIndex));
    return {};
  }
  engine::RemapOptions options;
  options.premultiplyAlpha = applyPMA_;
  options.cloneMeshAsLinked = true;
  options.useOriginalRegionSize = false;
  options.pivotShiftsMeshUVCoords = true;
  std::string error;
  Ref<engine::Attachment> clone = templ->GetRemappedClone(*sprite, sourceMaterial_.get(), options, error);
  if (!clone) Debug::LogError(error);
  return clone;
}

void SpineChangeSkin::ChangeShin(const std::string& slot, const std::string& attachmentName, engine::Sprite* sprite,
                                 float offsetX, float offsetY, int /*width*/, int /*height*/) {
  // A usable skeleton also means Awake got as far as ReSetSkin, so equipsSkin_ is set when it is
  // written below.
  if (!skeleton()) return;
  const int slotIndex = skeletonData_->FindSlotIndex(slot);
  if (slotIndex < 0) {
    Debug::LogError(slot);
    return;
  }
  Ref<engine::Attachment> a = GenerateAttachment(slotIndex, "boy", attachmentName, sprite);
  // Only region attachments have the x and y set below; for another kind, such as a mesh, the
  // change is dropped without a message.
  if (!a || a->kind() != engine::AttachmentKind::Region) return;
  auto* region = static_cast<engine::RegionAttachment*>(a.get());
  // Offsets come in ten-thousandths of a unit: 2500 becomes 0.25. They replace the position copied
  // from the template rather than add to it.
  region->x = offsetX / 10000;
  region->y = offsetY / 10000;
  // The region's corners are computed from its position, so they have to be worked out again after
  // x and y change.
  region->UpdateOffset();
  // Goes into "Equips" only. Once OptimizeSkin has put its repacked skin on the skeleton, a
  // further change needs another OptimizeSkin to be seen.
  equipsSkin_->SetAttachment(slotIndex, attachmentName, a);
}

void SpineChangeSkin::ChangeShinTexture2D(const std::string& slot, const std::string& attachmentName,
                                          engine::Texture2D* texture2d, float offsetX, float offsetY) {
  if (!texture2d) return;
  std::string error;
  // The sprite covers the whole texture with its pivot in the middle; 200 by 100 pixels make 2 by
  // 1 units. This Ref keeps it alive while ChangeShin works with the bare pointer.
  Ref<engine::Sprite> sprite = engine::Sprite::Create(
      Ref<engine::Texture2D>(texture2d),
      engine::Rect(0, 0, static_cast<float>(texture2d->width()), static_cast<float>(texture2d->height())), {0.5f, 0.5f},
      100.0f, texture2d->name(), error);
  if (!sprite) {
    Debug::LogError(Format("SpineChangeSkin: texture {0}: {1}", texture2d->name(), error));
    return;
  }
  ChangeShin(slot, attachmentName, sprite.get(), offsetX, offsetY, texture2d->width(), texture2d->height());
}

void SpineChangeSkin::ChangeSkinTexture2DAll(const engine::Value& list) {
  if (list.kind() != engine::Value::Kind::List) return;
  // A copy: a record's change may not reach back into the list being walked.
  const engine::Value::ListType items = list.AsList();
  for (const engine::Value& item : items) {
    // Entries that are not SLOT records are passed over here and below, so one bad entry does not
    // stop the rest.
    if (item.kind() != engine::Value::Kind::Instance) continue;
    const auto* record = static_cast<const SLOT*>(engine::reflect_detail::InstancePointer(item, typeid(SLOT)));
    if (!record) continue;
    ChangeShinTexture2D(record->slot, record->attachmentName, record->texture2d.get(), record->offsetX,
                        record->offsetY);
  }
}

void SpineChangeSkin::OptimizeSkin() {
  try {
    // Falls back to the object's own component, so this can also run when Awake stored none.
    engine::SkeletonAnimation* sa = skeletonAnimation_ ? skeletonAnimation_.get() : GetComponent<engine::SkeletonAnimation>();
    if (!sa || !sa->valid()) return;
    engine::Material* source = sourceMaterial_.get();
    // The material found in Awake is preferred; otherwise the first atlas supplies it. With
    // neither there is nothing to repack from, and the call ends quietly.
    if (!source && sa->skeletonDataAsset && !sa->skeletonDataAsset->atlasAssets.empty() &&
        sa->skeletonDataAsset->atlasAssets.front())
      source = sa->skeletonDataAsset->atlasAssets.front()->PrimaryMaterial();
    if (!source) return;
    if (!collectedSkin_) collectedSkin_ = engine::MakeRef<engine::Skin>("Collected skin");
    collectedSkin_->Clear();
    const engine::SkeletonData& data = sa->skeleton()->data();
    if (data.defaultSkin) collectedSkin_->AddAttachments(*data.defaultSkin);
    if (equipsSkin_) collectedSkin_->AddAttachments(*equipsSkin_);
    engine::RepackOptions options;
    options.maxAtlasSize = 1024;
    options.padding = 2;
    options.textureFormat = engine::TextureFormat::RGBA32;
    options.mipmaps = false;
    options.useOriginalNonrenderables = true;
    options.clearCache = true;
    // The repacker fills these two locals, so the members still hold the pair in use if it fails.
    Ref<engine::Material> material;
    Ref<engine::Texture2D> atlas;
    std::string error;
    Ref<engine::Skin> repacked =
        engine::SkinRepacker::GetRepackedSkin(*collectedSkin_, "Repacked skin", *source, material, atlas, options, error);
    if (!repacked) {
      // The skeleton keeps its skin, and the pair it draws with.
      Debug::LogError("OptimizeSkin 异常：" + error);
      return;
    }
    // The previous pair goes only now that its replacement exists.
    engine::Object::Destroy(runtimeMaterial_.get());
    engine::Object::Destroy(runtimeAtlas_.get());
    runtimeMaterial_ = material;
    runtimeAtlas_ = atlas;
    // Lets go of the source attachments, which the repacked skin has replaced.
    collectedSkin_->Clear();
    sa->skeleton()->SetSkin(repacked);
  } catch (const std::exception& e) {
    // Exceptions stop here as a log entry, so a failed repack does not reach the calling script as
    // an error.
    Debug::LogError(std::string("OptimizeSkin 异常：") + e.what());
  }
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SpineChangeSkin>("", "SpineChangeSkin")
      .Base<Behaviour>()
      .Method("ReSetSkin", &SpineChangeSkin::ReSetSkin)
      .Method("ReAppSetSkin", &SpineChangeSkin::ReAppSetSkin, {"skinani"})
      .Method("RefreshSkeletonAttachments", &SpineChangeSkin::RefreshSkeletonAttachments)
      .Method("ChangeShin", &SpineChangeSkin::ChangeShin,
              {"slot", "attachmentName", "sprite", "offsetX", "offsetY", "width", "height"})
      .Method("ChangeShinTexture2D", &SpineChangeSkin::ChangeShinTexture2D,
              {"slot", "attachmentName", "texture2d", "offsetX", "offsetY"})
      .Method("ChangeSkinTexture2DAll", &SpineChangeSkin::ChangeSkinTexture2DAll, {"list"})
      .Method("GenerateAttachment", &SpineChangeSkin::GenerateAttachment,
              {"slotIndex", "tSkinName", "attachmentName", "sprite"})
      .Method("OptimizeSkin", &SpineChangeSkin::OptimizeSkin);
}
