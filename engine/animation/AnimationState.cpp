/*
 * Advances a clip's time by the same rules as AnimationClipState, as a separate type with its own
 * script description. The Animation component holds AnimationClipState objects, so a timing change
 * made here does not reach it.
 */
#include "engine/animation/AnimationState.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"

namespace engine {

AnimationState::AnimationState(std::string name, Ref<AnimationClip> clip)
    : name_(std::move(name)), clip_(std::move(clip)), wrapMode_(clip_ ? clip_->wrapMode() : WrapMode::Default) {}

void AnimationState::set_time(float t) { time_ = std::isfinite(t) ? t : 0; }
// Zero and negative speeds are kept, to hold the time still or run it backward; only NaN and
// infinity fall back to 1.
void AnimationState::set_speed(float s) { speed_ = std::isfinite(s) ? s : 1; }

bool AnimationState::Advance(float dt) {
  if (!enabled_) return false;
  time_ += dt * speed_;
  const float len = length();
  switch (wrapMode_) {
    case WrapMode::Loop:
    case WrapMode::PingPong:
      // Handles steps past either end: with len 2, a time of -0.5 gives 1.5, and 4.5 gives 0.5.
      if (len > 0) time_ = std::fmod(std::fmod(time_, len) + len, len);
      return true;
    case WrapMode::ClampForever:
      // Holds at the end reached and stays enabled, so a later change of speed sign can move it
      // again.
      if (time_ > len) time_ = len;
      if (time_ < 0) time_ = 0;
      return true;
    default:
      // Landing exactly on len counts as the end. The time returns to 0 rather than staying on the
      // last position.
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
  ClassBuilder<AnimationState>("engine", "AnimationState")
      .Property("name", [](const AnimationState& s) { return s.name(); })
      .Property("clip", &AnimationState::clip)
      .Property("length", &AnimationState::length)
      .Property("time", &AnimationState::time, &AnimationState::set_time)
      .Property("normalizedTime", &AnimationState::normalizedTime, &AnimationState::set_normalizedTime)
      .Property("speed", &AnimationState::speed, &AnimationState::set_speed)
      .Property("enabled", &AnimationState::enabled, &AnimationState::set_enabled)
      .Property("weight", &AnimationState::weight, &AnimationState::set_weight)
      .Property("wrapMode", &AnimationState::wrapMode, &AnimationState::set_wrapMode);
}
