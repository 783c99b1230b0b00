/*
 * Computes bone world transforms from local poses and resolves what each slot shows. Setup values
 * or animation write the local pose first; UpdateWorldTransform must then run before world
 * matrices are read, since changing a local field doesn't refresh them. Slots find attachments by
 * name through the worn skin, then the default skin.
 */
#include "engine/skeleton/Skeleton.h"

#include <cmath>

#include "engine/core/Format.h"

namespace engine {

namespace {
constexpr float kSkelDegToRad = 3.14159265358979f / 180.0f;
}

void Bone::SetToSetupPose() {
  x = data_->x;
  y = data_->y;
  rotation = data_->rotation;
  scaleX = data_->scaleX;
  scaleY = data_->scaleY;
}

void Bone::UpdateWorldTransform(const Skeleton& skeleton) {
  const float r = rotation * kSkelDegToRad;
  const float cs = std::cos(r), sn = std::sin(r);
  // The local matrix: rotation times scale.
  const float la = cs * scaleX, lb = -sn * scaleY, lc = sn * scaleX, ld = cs * scaleY;
  if (!parent_) {
    // The skeleton's scale multiplies whole rows, so it acts after the root's rotation. With
    // rotation 90 and skeleton scaleX -1, (0 -1 / 1 0) becomes (0 1 / 1 0): a mirror image, not
    // another turn.
    const float sx = skeleton.scaleX, sy = skeleton.scaleY;
    a = la * sx;
    b = lb * sx;
    c = lc * sy;
    d = ld * sy;
    worldX = x * sx + skeleton.x;
    worldY = y * sy + skeleton.y;
    return;
  }
  const Bone& p = *parent_;
  worldX = p.a * x + p.b * y + p.worldX;
  worldY = p.c * x + p.d * y + p.worldY;
  a = p.a * la + p.b * lc;
  b = p.a * lb + p.b * ld;
  c = p.c * la + p.d * lc;
  d = p.c * lb + p.d * ld;
}

float Bone::WorldRotationX() const { return std::atan2(c, a) / kSkelDegToRad; }

Skeleton::Skeleton(Ref<SkeletonData> data) : data_(std::move(data)) {
  // Bones and slots keep raw pointers into this vector, so it must not reallocate. A parent also
  // has to come before its children, because its address is taken while the list is filled.
  bones_.reserve(data_->bones.size());
  for (const BoneData& bd : data_->bones)
    bones_.emplace_back(bd, bd.parent >= 0 ? &bones_[static_cast<size_t>(bd.parent)] : nullptr);
  slots_.reserve(data_->slots.size());
  for (const SlotData& sd : data_->slots) slots_.emplace_back(sd, bones_[static_cast<size_t>(sd.bone)]);
  SetToSetupPose();
}

Bone* Skeleton::FindBone(std::string_view name) {
  for (Bone& b : bones_)
    if (b.data().name == name) return &b;
  return nullptr;
}

Slot* Skeleton::FindSlot(std::string_view name) {
  for (Slot& s : slots_)
    if (s.data().name == name) return &s;
  return nullptr;
}

void Skeleton::SetSkin(Ref<Skin> skin) {
  // Read before skin_ is replaced: it decides between the shown names and the setup names.
  const bool hadSkin = static_cast<bool>(skin_);
  skin_ = std::move(skin);
  for (Slot& slot : slots_) {
    const std::string name = hadSkin ? slot.attachmentName() : slot.data().attachmentName;
    // A slot with no name to look up is left as it is.
    if (name.empty()) continue;
    Attachment* a = GetAttachment(slot.data().index, name);
    // A slot keeps showing what it had when neither skin knows the name.
    if (a || !hadSkin) slot.SetAttachment(Ref<Attachment>(a), a ? name : std::string());
  }
}

bool Skeleton::SetSkin(std::string_view name, std::string& error) {
  Skin* s = data_->FindSkin(name);
  if (!s) {
    error = Format("Skeleton {0}: no skin \"{1}\"", data_->name(), name);
    return false;
  }
  SetSkin(Ref<Skin>(s));
  return true;
}

Attachment* Skeleton::GetAttachment(int slotIndex, std::string_view name) const {
  if (skin_)
    if (Attachment* a = skin_->GetAttachment(slotIndex, name)) return a;
  // Skips a second search when the default skin is the one worn.
  if (data_->defaultSkin && data_->defaultSkin.get() != skin_.get())
    return data_->defaultSkin->GetAttachment(slotIndex, name);
  return nullptr;
}

void Skeleton::SetAttachment(int slotIndex, const std::string& name) {
  if (slotIndex < 0 || slotIndex >= static_cast<int>(slots_.size())) return;
  Slot& slot = slots_[static_cast<size_t>(slotIndex)];
  if (name.empty()) {
    slot.SetAttachment({}, {});
    return;
  }
  Attachment* a = GetAttachment(slotIndex, name);
  // Unlike a skin change, an unknown name empties the slot and forgets the name.
  slot.SetAttachment(Ref<Attachment>(a), a ? name : std::string());
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones_) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  for (Slot& s : slots_) {
    s.color = s.data().color;
    // Goes through the name lookup, so the worn skin can supply its own version of the setup
    // attachment.
    SetAttachment(s.data().index, s.data().attachmentName);
  }
}

void Skeleton::UpdateWorldTransform() {
  // Bones are listed parents first (the loader holds the data to it).
  for (Bone& b : bones_) b.UpdateWorldTransform(*this);
}

}  // namespace engine
