#pragma once
// AnimationState: what a skeleton plays: tracks, each with a current
// animation (looping or not) and its time. Starting an animation on a track
// that plays another one mixes from the old into the new over the mix
// duration (SetMix for a pair, else defaultMix): the old one keeps playing
// underneath while the new one's weight rises from 0 to 1. Higher tracks
// are applied over lower ones.
//
// Ownership: a plain object, owned by the skeletal-animation component (or
// whoever made it); it keeps its data alive.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/skeleton/Skeleton.h"

namespace engine {

struct TrackEntry {
  const SkeletonClip* animation = nullptr;
  bool loop = false;
  float trackTime = 0;
  float timeScale = 1;
  // Mixing from the track's previous animation.
  std::shared_ptr<TrackEntry> mixingFrom;
  float mixTime = 0;
  float mixDuration = 0;

  // The animation's time at this track time (wrapped when looping).
  float AnimationTime() const;
  bool IsComplete() const { return animation && trackTime >= animation->duration; }
};

class AnimationState {
 public:
  explicit AnimationState(Ref<SkeletonData> data) : data_(std::move(data)) {}

  // Starts `name` on `track`; null, with `error` set, if the data has no such animation.
  TrackEntry* SetAnimation(int track, std::string_view name, bool loop, std::string& error);
  TrackEntry* SetAnimation(int track, const SkeletonClip* animation, bool loop);
  TrackEntry* GetCurrent(int track) const;
  void ClearTrack(int track) { tracks_.erase(track); }
  void ClearTracks() { tracks_.clear(); }

  void SetMix(std::string_view from, std::string_view to, float duration);
  float GetMix(const SkeletonClip* from, const SkeletonClip* to) const;
  float defaultMix = 0.2f;
  float timeScale = 1;

  // Advances every track by `delta` seconds (times the scales).
  void Update(float delta);
  // Poses `skeleton`: bones start from the setup pose, then each track in
  // order blends its animations in. Slots keep what they show unless an
  // animation keys them.
  void Apply(Skeleton& skeleton) const;

 private:
  Ref<SkeletonData> data_;
  std::map<int, std::shared_ptr<TrackEntry>> tracks_;
  std::map<std::pair<std::string, std::string>, float> mixes_;
};

}  // namespace engine
