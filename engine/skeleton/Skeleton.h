#pragma once
// Skeleton: one posable instance of SkeletonData: bones with their local
// pose and world transform, slots with their colour and attachment, and the
// skin it wears.
//
// Bone transforms: a bone's local pose (x, y, rotation in degrees, scaleX,
// scaleY) places it in its parent; the world transform is the 2x2 matrix
// (a b / c d) and the origin (worldX, worldY) in the skeleton's space, so a
// point (px, py) of the bone is at (a px + b py + worldX, c px + d py + worldY).
//
// Ownership: a plain object, owned by whoever made it (the skeletal-animation
// component); it keeps its data and skin alive.
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/SkeletonData.h"

namespace engine {

class Bone {
 public:
  Bone(const BoneData& data, Bone* parent) : data_(&data), parent_(parent) { SetToSetupPose(); }
  const BoneData& data() const { return *data_; }
  Bone* parent() const { return parent_; }

  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

  void SetToSetupPose();
  // From the parent's world transform (computed first) or the skeleton's placement for the root.
  void UpdateWorldTransform(const Skeleton& skeleton);
  // The bone's direction in the skeleton's space, in degrees.
  float WorldRotationX() const;
  void LocalToWorld(float lx, float ly, float& wx, float& wy) const {
    wx = a * lx + b * ly + worldX;
    wy = c * lx + d * ly + worldY;
  }

 private:
  const BoneData* data_;
  Bone* parent_;
};

class Slot {
 public:
  Slot(const SlotData& data, Bone& bone) : data_(&data), bone_(&bone) {}
  const SlotData& data() const { return *data_; }
  Bone& bone() const { return *bone_; }

  Color color = Color::white();
  Attachment* attachment() const { return attachment_.get(); }
  // The name the attachment was chosen by (kept so a new skin can resolve it again).
  const std::string& attachmentName() const { return attachmentName_; }
  void SetAttachment(Ref<Attachment> attachment, std::string name) {
    attachment_ = std::move(attachment);
    attachmentName_ = std::move(name);
  }

 private:
  const SlotData* data_;
  Bone* bone_;
  Ref<Attachment> attachment_;
  std::string attachmentName_;
};

class Skeleton {
 public:
  explicit Skeleton(Ref<SkeletonData> data);
  // Bones and slots point at each other.
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;
  const SkeletonData& data() const { return *data_; }
  const Ref<SkeletonData>& dataRef() const { return data_; }

  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  Bone* FindBone(std::string_view name);
  Slot* FindSlot(std::string_view name);

  Skin* skin() const { return skin_.get(); }
  // Wears `skin` (none: the default skin alone). Slots keep the names of
  // what they show and take them from the new skin; with no skin before,
  // they take their setup attachments.
  void SetSkin(Ref<Skin> skin);
  // False, with `error` set, if the data has no skin of that name.
  bool SetSkin(std::string_view name, std::string& error);
  // The skin's attachment, else the default skin's; none if neither has it.
  Attachment* GetAttachment(int slotIndex, std::string_view name) const;
  // Shows `name` in the slot (empty: nothing).
  void SetAttachment(int slotIndex, const std::string& name);

  void SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
  }
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void UpdateWorldTransform();

  // Placement of the root in the skeleton's space; a negative scale flips.
  float x = 0, y = 0, scaleX = 1, scaleY = 1;
  Color color = Color::white();

 private:
  Ref<SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  Ref<Skin> skin_;
};

}  // namespace engine
