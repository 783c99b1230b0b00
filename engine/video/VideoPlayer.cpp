/*
 * Moves a player's position along the time line of its clip. Play, Pause and Stop change just the
 * flags and the position; Update does the advancing while the player is playing and decides what
 * happens at the end. The playing and paused flags are never both true, and both are false once
 * stopped.
 */
#include "engine/video/VideoPlayer.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"

namespace engine {

void VideoPlayer::set_clip(VideoClip* c) {
  // Setting the same clip again keeps the position; a new one starts from 0 and leaves the playing
  // state as it was.
  if (clip_.get() == c) return;
  clip_ = c;
  time_ = 0;
}

void VideoPlayer::Play() {
  if (!isPrepared()) return;
  playing_ = true;
  paused_ = false;
}

void VideoPlayer::Pause() {
  // Pausing a stopped player does nothing, so paused means that Play goes on from the kept time.
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void VideoPlayer::OnEnable() {
  if (playOnAwake_) Play();
}

void VideoPlayer::Update() {
  if (!playing_) return;
  time_ += static_cast<double>(Time::deltaTime()) * playbackSpeed_;
  const double len = length();
  // With length 0, as with just a url, time keeps growing. This test also keeps a zero length away
  // from fmod.
  if (len <= 0 || time_ < len) return;
  // With length 10 and time 10.5, a looping player goes on at 0.5.
  if (isLooping_) {
    // fmod, not a subtracting loop: a huge speed or time, or a tiny length, would spin here.
    time_ = std::isfinite(time_) ? std::fmod(time_, len) : 0;
  } else {
    Stop();
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<VideoPlayer>("engine", "VideoPlayer")
      .Base<Behaviour>()
      .Property("clip", &VideoPlayer::clip, &VideoPlayer::set_clip)
      .Property("url", [](const VideoPlayer& p) { return p.url(); },
                [](VideoPlayer& p, std::string u) { p.set_url(std::move(u)); })
      .Property("playOnAwake", &VideoPlayer::playOnAwake, &VideoPlayer::set_playOnAwake)
      .Property("isLooping", &VideoPlayer::isLooping, &VideoPlayer::set_isLooping)
      .Property("playbackSpeed", &VideoPlayer::playbackSpeed, &VideoPlayer::set_playbackSpeed)
      .Property("isPlaying", &VideoPlayer::isPlaying)
      .Property("isPaused", &VideoPlayer::isPaused)
      .Property("isPrepared", &VideoPlayer::isPrepared)
      .Property("time", &VideoPlayer::time, &VideoPlayer::set_time)
      .Property("length", &VideoPlayer::length)
      .Method("Prepare", &VideoPlayer::Prepare)
      .Method("Play", &VideoPlayer::Play)
      .Method("Pause", &VideoPlayer::Pause)
      .Method("Stop", &VideoPlayer::Stop);
}
