/*
 * Holds a clip's name, length and wrap mode, and describes them to scripts. Script construction
 * takes only a name and a length, so such a clip begins with WrapMode::Default until the property
 * is set.
 */
#include "engine/animation/AnimationClip.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"

namespace engine {

// Goes through set_length so that a constructed clip obeys the same length rule as a changed one.
AnimationClip::AnimationClip(std::string name, float length, WrapMode wrapMode) : length_(0), wrapMode_(wrapMode) {
  set_name(std::move(name));
  set_length(length);
}

// Keeps length_ finite and never negative: -2, NaN and infinity all become 0, which playback code
// can test for before dividing.
void AnimationClip::set_length(float v) { length_ = std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<WrapMode>("engine", "WrapMode")
      .Member("Default", WrapMode::Default)
      .Member("Once", WrapMode::Once)
      .Member("Loop", WrapMode::Loop)
      .Member("PingPong", WrapMode::PingPong)
      .Member("ClampForever", WrapMode::ClampForever);
  ClassBuilder<AnimationClip>("engine", "AnimationClip")
      .Constructor([](const std::string& name, float length) { return MakeRef<AnimationClip>(name, length); },
                   {Arg("name", std::string()), Arg("length", 1.0)})
      .Property("length", &AnimationClip::length, &AnimationClip::set_length)
      .Property("wrapMode", &AnimationClip::wrapMode, &AnimationClip::set_wrapMode)
      .Property("legacy", &AnimationClip::legacy);
}
