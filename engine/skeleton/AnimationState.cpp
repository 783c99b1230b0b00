/*
 * Plays clips on numbered tracks and turns their state into a skeleton pose. SetAnimation replaces
 * a track's entry and may hang the old entry under the new one as mixingFrom. Update moves the
 * clocks and drops that old entry once the mix is over, and Apply only reads the entries, so a
 * frame calls Update first and then Apply.
 */
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

// Looping wraps, so 2.5 in a clip of length 1 gives 0.5; otherwise the time stops at the end. A
// looping clip of length 0 takes the second path, as fmod by 0 would give NaN.
float TrackEntry::AnimationTime() const {
  if (!animation) return 0;
  const float d = animation->duration;
  if (loop && d > 0) return std::fmod(trackTime, d);
  return std::min(trackTime, d);
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop, std::string& error) {
  const SkeletonClip* a = data_->FindAnimation(name);
  if (!a) {
    error = Format("Skeleton {0}: no animation \"{1}\"", data_->name(), name);
    return nullptr;
  }
  return SetAnimation(track, a, loop);
}

TrackEntry* AnimationState::SetAnimation(int track, const SkeletonClip* animation, bool loop) {
  auto entry = std::make_shared<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  auto& slot = tracks_[track];
  if (slot && slot->animation) {
    // A duration of 0 leaves mixingFrom empty, so the new animation has full weight at once.
    entry->mixDuration = GetMix(slot->animation, animation);
    if (entry->mixDuration > 0) {
      // A mix interrupted by another keeps only its newer side underneath.
      slot->mixingFrom.reset();
      // If B is still mixing from A when C starts, A is dropped and C mixes from B, so the chain
      // is at most one entry deep.
      entry->mixingFrom = slot;
    }
  }
  slot = entry;
  // The state keeps ownership. The pointer stays good only while the entry is on its track or
  // being mixed out.
  return entry.get();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  auto it = tracks_.find(track);
  return it == tracks_.end() ? nullptr : it->second.get();
}

// The pair is directional: a mix set from "walk" to "run" doesn't apply from "run" to "walk".
void AnimationState::SetMix(std::string_view from, std::string_view to, float duration) {
  mixes_[{std::string(from), std::string(to)}] = duration;
}

float AnimationState::GetMix(const SkeletonClip* from, const SkeletonClip* to) const {
  if (from && to) {
    auto it = mixes_.find({from->name, to->name});
    if (it != mixes_.end()) return it->second;
  }
  return defaultMix;
}

void AnimationState::Update(float delta) {
  delta *= timeScale;
  for (auto& [track, entry] : tracks_) {
    const float d = delta * entry->timeScale;
    entry->trackTime += d;
    if (entry->mixingFrom) {
      // The old animation runs at the new entry's speed, not its own. The mix clock is scaled too,
      // so a time scale of 0 also halts the mix.
      entry->mixingFrom->trackTime += d;
      entry->mixTime += d;
      if (entry->mixTime >= entry->mixDuration) entry->mixingFrom.reset();
    }
  }
}

void AnimationState::Apply(Skeleton& skeleton) const {
  skeleton.SetBonesToSetupPose();
  for (const auto& [track, entry] : tracks_) {
    if (!entry->animation) continue;
    float alpha = 1;
    if (const auto& from = entry->mixingFrom; from && from->animation) {
      from->animation->Apply(skeleton, from->trackTime, from->loop, 1);
      // With 0.05 of a 0.2 mix done the weight is 0.25. The old animation was applied at full
      // weight just before, so the new one blends over it.
      alpha = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1;
      // What only the old animation keys fades back to the setup pose.
      for (const Timeline& t : from->animation->timelines)
        if (!entry->animation->Keys(t)) t.MixToSetup(skeleton, alpha);
    }
    entry->animation->Apply(skeleton, entry->trackTime, entry->loop, alpha);
  }
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AnimationState>("engine", "AnimationState")
      .NoFactory()
      .Field("defaultMix", &AnimationState::defaultMix)
      .Field("timeScale", &AnimationState::timeScale)
      .Method("SetMix", [](AnimationState& s, std::string from, std::string to, float d) { s.SetMix(from, to, d); },
              {"from", "to", "duration"})
      .Method("ClearTrack", &AnimationState::ClearTrack, {"trackIndex"})
      .Method("ClearTracks", &AnimationState::ClearTracks);
}
