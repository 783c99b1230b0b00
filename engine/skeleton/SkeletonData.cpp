/*
 * Samples keyed animation and blends it into a skeleton's local pose. A clip fits the time to its
 * duration, then each timeline finds the surrounding keys, eases between them and moves its bone
 * or slot towards the result by alpha. Rotation and translation keys add to the setup pose, scale
 * keys multiply it, and colour keys replace it. World transforms aren't touched, so
 * Skeleton::UpdateWorldTransform has to follow.
 */
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/skeleton/Skeleton.h"

namespace engine {

float Curve::Apply(float t) const {
  if (type == Type::Linear) return t;
  // Zero progress holds the earlier key's value until the next key is reached.
  if (type == Type::Stepped) return 0;
  // Cubic Bezier from (0, 0) to (1, 1): find the parameter whose x is t by
  // bisection (x grows with the parameter while cx1, cx2 lie in 0..1).
  auto at = [](float p1, float p2, float s) {
    const float r = 1 - s;
    return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
  };
  // Twenty halvings narrow the parameter to about a millionth. With cx1 = cx2 = 0 and cy1 = cy2 =
  // 1, t = 0.125 leads to s = 0.5 and an eased result of 0.875.
  float lo = 0, hi = 1, s = t;
  for (int i = 0; i < 20; ++i) {
    s = (lo + hi) / 2;
    if (at(cx1, cx2, s) < t)
      lo = s;
    else
      hi = s;
  }
  return at(cy1, cy2, s);
}

// Floats per key in `values`. Attachment keys have none, as they read `names` instead.
int Timeline::stride() const {
  switch (type) {
    case Type::Rotate: return 1;
    case Type::Translate:
    case Type::Scale: return 2;
    case Type::Color: return 4;
    case Type::Attachment: return 0;
  }
  return 0;
}

namespace {

// Index of the last key at or before `time`, and the eased progress towards the next.
size_t TimelineKey(const Timeline& t, float time, float& progress) {
  progress = 0;
  // Needs times in ascending order. For keys at 0, 1 and 3, time 2 finds the key at 3, so k is 1
  // and linear progress 0.5; time 1 exactly already belongs to key 1.
  const auto it = std::upper_bound(t.times.begin(), t.times.end(), time);
  if (it == t.times.begin()) return 0;
  const size_t k = static_cast<size_t>(it - t.times.begin()) - 1;
  // The last key has nothing to ease towards, so its value holds.
  if (k + 1 >= t.times.size()) return k;
  const float span = t.times[k + 1] - t.times[k];
  const float linear = span > 0 ? (time - t.times[k]) / span : 0;
  // A segment without a curve of its own runs linearly.
  progress = k < t.curves.size() ? t.curves[k].Apply(linear) : linear;
  return k;
}

float TimelineValue(const Timeline& t, size_t k, float progress, int component) {
  const int s = t.stride();
  // Components are interleaved by key: blue of colour key 2 is at 2 * 4 + 2 = 10.
  const float a = t.values[k * s + component];
  if (k + 1 >= t.times.size() || progress == 0) return a;
  return a + (t.values[(k + 1) * s + component] - a) * progress;
}

// The shortest turn from `from` to `to`, in degrees.
float SkelAngleDelta(float from, float to) {
  // fmod keeps the sign, so one correction is enough: from 350 to 10 gives -340, then 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace

void Timeline::Apply(Skeleton& skeleton, float time, float alpha) const {
  // Before its first key a timeline leaves the target as it was, rather than applying that key
  // early.
  if (times.empty() || time < times.front()) return;
  float p = 0;
  const size_t k = TimelineKey(*this, time, p);
  switch (type) {
    case Type::Rotate: {
      Bone& bone = skeleton.bones()[static_cast<size_t>(target)];
      float delta = TimelineValue(*this, k, p, 0);
      // Replaces the plain interpolation so that keys turn the short way. Halfway from 170 to -170
      // this gives 170 + 20 * 0.5 = 180, where plain interpolation would give 0.
      if (k + 1 < times.size() && p != 0) delta = values[k] + SkelAngleDelta(values[k], values[k + 1]) * p;
      const float goal = bone.data().rotation + delta;
      bone.rotation += SkelAngleDelta(bone.rotation, goal) * alpha;
      break;
    }
    case Type::Translate: {
      Bone& bone = skeleton.bones()[static_cast<size_t>(target)];
      // The blend starts from the current value, so the order of applied clips matters. With setup
      // 10, key 5, current 11 and alpha 0.5, the goal is 15 and x becomes 13.
      bone.x += (bone.data().x + TimelineValue(*this, k, p, 0) - bone.x) * alpha;
      bone.y += (bone.data().y + TimelineValue(*this, k, p, 1) - bone.y) * alpha;
      break;
    }
    case Type::Scale: {
      Bone& bone = skeleton.bones()[static_cast<size_t>(target)];
      bone.scaleX += (bone.data().scaleX * TimelineValue(*this, k, p, 0) - bone.scaleX) * alpha;
      bone.scaleY += (bone.data().scaleY * TimelineValue(*this, k, p, 1) - bone.scaleY) * alpha;
      break;
    }
    case Type::Color: {
      Slot& slot = skeleton.slots()[static_cast<size_t>(target)];
      const Color goal{TimelineValue(*this, k, p, 0), TimelineValue(*this, k, p, 1), TimelineValue(*this, k, p, 2),
                       TimelineValue(*this, k, p, 3)};
      slot.color.r += (goal.r - slot.color.r) * alpha;
      slot.color.g += (goal.g - slot.color.g) * alpha;
      slot.color.b += (goal.b - slot.color.b) * alpha;
      slot.color.a += (goal.a - slot.color.a) * alpha;
      break;
    }
    case Type::Attachment: {
      // Attachments can't blend: they switch once the animation weighs at least half.
      if (alpha < 0.5f) break;
      const auto& name = names[k];
      // Progress plays no part: the name at key k holds until the next key, and a key without a
      // name empties the slot.
      skeleton.SetAttachment(target, name ? *name : std::string());
      break;
    }
  }
}

// Moves the timeline's target back towards the setup pose by alpha, whatever the keys say; alpha 1
// arrives there. Attachments stay as they are.
void Timeline::MixToSetup(Skeleton& skeleton, float alpha) const {
  switch (type) {
    case Type::Rotate: {
      Bone& bone = skeleton.bones()[static_cast<size_t>(target)];
      bone.rotation += SkelAngleDelta(bone.rotation, bone.data().rotation) * alpha;
      break;
    }
    case Type::Translate: {
      Bone& bone = skeleton.bones()[static_cast<size_t>(target)];
      bone.x += (bone.data().x - bone.x) * alpha;
      bone.y += (bone.data().y - bone.y) * alpha;
      break;
    }
    case Type::Scale: {
      Bone& bone = skeleton.bones()[static_cast<size_t>(target)];
      bone.scaleX += (bone.data().scaleX - bone.scaleX) * alpha;
      bone.scaleY += (bone.data().scaleY - bone.scaleY) * alpha;
      break;
    }
    case Type::Color: {
      Slot& slot = skeleton.slots()[static_cast<size_t>(target)];
      const Color goal = slot.data().color;
      slot.color.r += (goal.r - slot.color.r) * alpha;
      slot.color.g += (goal.g - slot.color.g) * alpha;
      slot.color.b += (goal.b - slot.color.b) * alpha;
      slot.color.a += (goal.a - slot.color.a) * alpha;
      break;
    }
    case Type::Attachment: break;
  }
}

bool SkeletonClip::Keys(const Timeline& t) const {
  for (const Timeline& own : timelines)
    if (own.SameTarget(t)) return true;
  return false;
}

void SkeletonClip::Apply(Skeleton& skeleton, float time, bool loop, float alpha) const {
  // With duration 2, looped time 5 becomes 1 and -0.5 becomes 1.5, while exactly 2 wraps to 0. A
  // zero duration takes the clamping branch, which keeps it out of fmod.
  if (loop && duration > 0) {
    time = std::fmod(time, duration);
    if (time < 0) time += duration;
  } else if (time > duration) {
    time = duration;
  }
  for (const Timeline& t : timelines) t.Apply(skeleton, time, alpha);
}

const BoneData* SkeletonData::FindBone(std::string_view name) const {
  for (const BoneData& b : bones)
    if (b.name == name) return &b;
  return nullptr;
}

int SkeletonData::FindSlotIndex(std::string_view name) const {
  // Returns the index stored in the slot data, which callers use as a position in the skeleton's
  // slot list.
  for (const SlotData& s : slots)
    if (s.name == name) return s.index;
  return -1;
}

Skin* SkeletonData::FindSkin(std::string_view name) const {
  for (const Ref<Skin>& s : skins)
    if (s->name() == name) return s.get();
  return nullptr;
}

const SkeletonClip* SkeletonData::FindAnimation(std::string_view name) const {
  // The clip stays owned by this data, so the pointer must not outlive it.
  for (const auto& a : animations)
    if (a->name == name) return a.get();
  return nullptr;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SkeletonData>("engine", "SkeletonData")
      .Base<Object>()
      .NoFactory()
      .Method("FindSlotIndex", [](const SkeletonData& d, std::string name) { return d.FindSlotIndex(name); }, {"slotName"})
      .Method("FindSkin", [](const SkeletonData& d, std::string name) { return d.FindSkin(name); }, {"skinName"});
}
