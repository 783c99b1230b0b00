#pragma once
// VideoPlayer: plays a video clip's time line (`engine.VideoPlayer` for
// scripts): play, pause, stop, looping and speed. No pictures are decoded;
// time advances by the scaled delta time times playbackSpeed while playing,
// and at the clip's end the player loops or stops. Without a clip (or an
// url) Play does nothing. With playOnAwake it starts when enabled.
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/video/VideoClip.h"

namespace engine {

class VideoPlayer : public Behaviour {
 public:
  VideoClip* clip() const { return clip_.get(); }
  void set_clip(VideoClip* c);
  const std::string& url() const { return url_; }
  void set_url(std::string u) { url_ = std::move(u); }
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool v) { playOnAwake_ = v; }
  bool isLooping() const { return isLooping_; }
  void set_isLooping(bool v) { isLooping_ = v; }
  float playbackSpeed() const { return playbackSpeed_; }
  void set_playbackSpeed(float s) { playbackSpeed_ = s >= 0 ? s : 0; }
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool isPrepared() const { return clip_ || !url_.empty(); }
  double time() const { return time_; }
  void set_time(double t) { time_ = t >= 0 ? t : 0; }
  double length() const { return clip_ ? clip_->length() : 0; }

  void Prepare() {}
  void Play();
  void Pause();
  void Stop();

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  Ref<VideoClip> clip_;
  std::string url_;
  bool playOnAwake_ = true;
  bool isLooping_ = false;
  float playbackSpeed_ = 1;
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0;
};

}  // namespace engine
