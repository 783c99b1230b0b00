/*
 * Tracks the playback position of one clip and applies its wrap mode as time passes. Advance does
 * nothing until the state is enabled, then adds the scaled step and wraps, clamps or ends.
 */
#include "engine/animation/AnimationClipState.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"

namespace engine {

// The wrap mode is read from the member clip_, as the parameter has been moved from by then; clip_
// must stay declared before wrapMode_.
AnimationClipState::AnimationClipState(std::string name, Ref<AnimationClip> clip)
    : name_(std::move(name)), clip_(std::move(clip)), wrapMode_(clip_ ? clip_->wrapMode() : WrapMode::Default) {}

// A NaN time would fail every comparison in Advance and the state would never end.
void AnimationClipState::set_time(float t) { time_ = std::isfinite(t) ? t : 0; }
void AnimationClipState::set_speed(float s) { speed_ = std::isfinite(s) ? s : 1; }

bool AnimationClipState::Advance(float dt) {
  if (!enabled_) return false;
  time_ += dt * speed_;
  const float len = length();
  switch (wrapMode_) {
    case WrapMode::Loop:
    case WrapMode::PingPong:
      // The inner fmod keeps the sign, so adding len brings backward playback into range: with len
      // 1, -0.25 becomes 0.75 and 2.25 becomes 0.25.
      if (len > 0) time_ = std::fmod(std::fmod(time_, len) + len, len);
      return true;
    case WrapMode::ClampForever:
      if (time_ > len) time_ = len;
      if (time_ < 0) time_ = 0;
      return true;
    default:
      // Default and Once end here, in either direction; a length of 0 ends on the first step.
      if (time_ >= len || time_ < 0) {
        enabled_ = false;
        time_ = 0;
        return false;
      }
      return true;
  }
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AnimationClipState>("engine", "AnimationClipState")
      .Property("name", [](const AnimationClipState& s) { return s.name(); })
      .Property("clip", &AnimationClipState::clip)
      .Property("length", &AnimationClipState::length)
      .Property("time", &AnimationClipState::time, &AnimationClipState::set_time)
      .Property("normalizedTime", &AnimationClipState::normalizedTime, &AnimationClipState::set_normalizedTime)
      .Property("speed", &AnimationClipState::speed, &AnimationClipState::set_speed)
      .Property("enabled", &AnimationClipState::enabled, &AnimationClipState::set_enabled)
      .Property("weight", &AnimationClipState::weight, &AnimationClipState::set_weight)
      .Property("wrapMode", &AnimationClipState::wrapMode, &AnimationClipState::set_wrapMode);
}
