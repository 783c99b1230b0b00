#pragma once
// SkeletonData: the shared, read-only description of a skeleton as a JSON
// asset gives it: bones, slots, skins and animations (see SkeletonJson.h for
// the layout). Instances (Skeleton) pose copies of it.
//
// Ownership: an engine object (Ref), shared by every skeleton made from it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/skeleton/Skin.h"

namespace engine {

class Skeleton;

struct BoneData {
  int index = 0;
  std::string name;
  int parent = -1;  // index of the parent bone; -1 for the root
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  int index = 0;
  std::string name;
  int bone = 0;
  Color color = Color::white();
  std::string attachmentName;  // empty: nothing shown in the setup pose
};

// The easing of one key to the next.
struct Curve {
  enum class Type { Linear, Stepped, Bezier };
  Type type = Type::Linear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
  // Eased progress (0..1) at linear progress `t` (0..1).
  float Apply(float t) const;
};

struct Timeline {
  enum class Type { Rotate, Translate, Scale, Attachment, Color };
  Type type = Type::Rotate;
  int target = 0;  // bone index, or slot index for attachment and colour
  std::vector<float> times;
  // Per key: 1 value (rotate), 2 (translate, scale), 4 (colour), none (attachment).
  std::vector<float> values;
  std::vector<Curve> curves;                       // per key, easing to the next
  std::vector<std::optional<std::string>> names;   // attachment keys; none clears the slot

  int stride() const;
  // Poses `skeleton` at `time`, blending from its current pose by `alpha`.
  void Apply(Skeleton& skeleton, float time, float alpha) const;
  // Blends what the timeline keys back towards the setup pose by `alpha`
  // (an animation mixed out whose successor doesn't key the same thing).
  void MixToSetup(Skeleton& skeleton, float alpha) const;
  bool SameTarget(const Timeline& other) const { return type == other.type && target == other.target; }
};

// One animation of a skeleton: its timelines (named apart from the clip
// component engine::Animation).
struct SkeletonClip {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
  // `time` beyond the duration wraps when `loop`, else holds the last pose.
  void Apply(Skeleton& skeleton, float time, bool loop, float alpha) const;
  bool Keys(const Timeline& t) const;
};

class SkeletonData : public Object {
 public:
  explicit SkeletonData(std::string name = {}) : Object(std::move(name)) {}

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<Ref<Skin>> skins;
  Ref<Skin> defaultSkin;
  std::vector<std::shared_ptr<SkeletonClip>> animations;

  const BoneData* FindBone(std::string_view name) const;
  // -1 if there is no such slot.
  int FindSlotIndex(std::string_view name) const;
  Skin* FindSkin(std::string_view name) const;
  const SkeletonClip* FindAnimation(std::string_view name) const;
};

}  // namespace engine
