#pragma once
// AnimationClipState: the playback of one clip inside a legacy Animation
// component (`engine.AnimationClipState` for scripts; `animation:GetState(name)`):
// its time, speed and whether it plays.
//
// Ownership: shared (the component and scripts hold it through shared_ptr);
// the clip through a Ref.
#include <string>

#include "engine/animation/AnimationClip.h"

namespace engine {

class AnimationClipState {
 public:
  AnimationClipState(std::string name, Ref<AnimationClip> clip);

  const std::string& name() const { return name_; }
  AnimationClip* clip() const { return clip_.get(); }
  float length() const { return clip_ ? clip_->length() : 0; }
  float time() const { return time_; }
  void set_time(float t);
  float normalizedTime() const { return length() > 0 ? time_ / length() : 0; }
  void set_normalizedTime(float t) { set_time(t * length()); }
  float speed() const { return speed_; }
  void set_speed(float s);
  bool enabled() const { return enabled_; }
  void set_enabled(bool v) { enabled_ = v; }
  float weight() const { return weight_; }
  void set_weight(float w) { weight_ = w; }
  WrapMode wrapMode() const { return wrapMode_; }
  void set_wrapMode(WrapMode m) { wrapMode_ = m; }

  // Advances by `dt` seconds times speed; false when a non-looping state ended (and stopped).
  bool Advance(float dt);

 private:
  std::string name_;
  Ref<AnimationClip> clip_;
  float time_ = 0;
  float speed_ = 1;
  bool enabled_ = false;
  float weight_ = 1;
  WrapMode wrapMode_;
};

}  // namespace engine
