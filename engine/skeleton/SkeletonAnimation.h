#pragma once
// SkeletonAnimation: the skeletal-animation component on a character. What
// controllers rely on is small: the name of the animation playing on a track,
// and starting an animation by name on a track with a loop flag.
//
// A component with no skeleton data still keeps the names it is given, so a
// controller can be driven and checked without any art.
#include <map>
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {

class SkeletonAnimation : public Behaviour {
 public:
  // The animation playing on `track`; empty when none.
  std::string CurrentAnimationName(int track = 0) const;
  // Starts `name` on `track`, repeating when `loop`. False (and nothing
  // changes) when the skeleton has data and no animation of that name.
  bool SetAnimation(int track, const std::string& name, bool loop);
  bool CurrentLoop(int track = 0) const;

 private:
  struct TrackEntry {
    std::string name;
    bool loop = false;
  };
  std::map<int, TrackEntry> tracks_;
};

}  // namespace engine
