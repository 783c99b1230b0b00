#pragma once
// Animation: the legacy animation component (`engine.Animation` for
// scripts): named clips, each with an AnimationClipState, played one at a time.
//
// Play(name) stops the other states and plays that clip from its start
// (false, with one error line, for a name it doesn't hold); Play() plays the
// default clip. Every frame (Update) the playing state advances by the
// scaled delta time times its speed; a clip that doesn't loop stops at its
// end. With playAutomatically the default clip starts when the component is
// enabled. The default clip is also held under its own name.
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationClipState.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Animation : public Behaviour {
 public:
  AnimationClip* clip() const { return clip_.get(); }
  void set_clip(AnimationClip* c);
  bool playAutomatically() const { return playAutomatically_; }
  void set_playAutomatically(bool v) { playAutomatically_ = v; }
  WrapMode wrapMode() const { return wrapMode_; }
  void set_wrapMode(WrapMode m) { wrapMode_ = m; }
  bool isPlaying() const;

  void AddClip(AnimationClip* clip, const std::string& name);
  void RemoveClip(const std::string& name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  // The state of the named clip; null if there is none.
  std::shared_ptr<AnimationClipState> GetState(const std::string& name) const;
  bool Play();
  bool Play(const std::string& name);
  bool IsPlaying(const std::string& name) const;
  void Stop();
  void Stop(const std::string& name);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  Ref<AnimationClip> clip_;
  bool playAutomatically_ = true;
  WrapMode wrapMode_ = WrapMode::Default;
  std::vector<std::shared_ptr<AnimationClipState>> states_;
};

}  // namespace engine
