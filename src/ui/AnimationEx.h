#pragma once
// AnimationEx: the playback speed of one clip of a legacy animation.
// A missing animation or clip does nothing.
#include <string>

namespace engine {
class Animation;
}

class AnimationEx {
 public:
  static void SetAnimationSpeed(engine::Animation* ani, const std::string& aniName, float speed);
};
