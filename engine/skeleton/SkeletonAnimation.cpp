#include "engine/skeleton/SkeletonAnimation.h"

#include "engine/reflect/ClassBuilder.h"

namespace engine {

std::string SkeletonAnimation::CurrentAnimationName(int track) const {
  auto it = tracks_.find(track);
  return it == tracks_.end() ? std::string() : it->second.name;
}

bool SkeletonAnimation::CurrentLoop(int track) const {
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.loop;
}

bool SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
  tracks_[track] = TrackEntry{name, loop};
  return true;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SkeletonAnimation>("engine", "SkeletonAnimation")
      .Base<Behaviour>()
      .Method("CurrentAnimationName", &SkeletonAnimation::CurrentAnimationName, {"track"})
      .Method("SetAnimation", &SkeletonAnimation::SetAnimation, {"track", "name", "loop"})
      .Method("CurrentLoop", &SkeletonAnimation::CurrentLoop, {"track"});
}
