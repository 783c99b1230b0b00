#pragma once
// AudioSource: plays an AudioClip from its object's position (`engine.AudioSource`
// for scripts). The source keeps an exact clock, so what a player hears is
// known frame by frame; the world's AudioMixer follows that clock and makes
// the sound when an output is open.
//
// Clock: the playback position advances with the world's unscaled time (sound
// doesn't slow down with the time scale), as whole frames: a clip started in
// one frame has played exactly the frames' real steps since. A clip that is
// not looping stops by itself once its length has played; its position is 0
// again then. A looping clip wraps around and plays until stopped.
//
// Play starts the clip from the start (from `time` when that was set while
// stopped); Pause holds the position and UnPause goes on from it; Stop goes
// back to the start. Assigning another clip stops the source. Disabling the
// source stops it; enabling it plays the clip when `playOnAwake` is set.
// A source that is not active and enabled refuses Play with a warning line;
// Play without a clip does nothing.
//
// Loudness: `volume` (0..1) times, for the positional part given by
// `spatialBlend` (0 flat, 1 fully positional), the distance falloff towards
// the active AudioListener: full up to `minDistance`, then by `rolloffMode`
// (Linear: straight down to nothing at `maxDistance`; Logarithmic: as
// minDistance / distance, held from `maxDistance` on). `audibleVolume` is the
// result, 0 while not playing or when no listener hears the world.
// Pan: the positional part also moves the sound towards the ear on the
// side of the listener it is on (Pan).
//
// Ownership: a component; the engine owns it. The clip is held by a Ref.
#include <cstdint>

#include "engine/assets/AudioClip.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class AudioListener;

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1 };

class AudioSource : public Behaviour {
 public:
  const Ref<AudioClip>& clip() const { return clip_; }
  void set_clip(Ref<AudioClip> clip);
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool v) { playOnAwake_ = v; }

  void Play();
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const;
  // True while paused by Pause (until UnPause, Play or Stop).
  bool isPaused() const { return state_ == State::Paused; }

  // Playback position in seconds, 0..clip length.
  float time() const;
  void set_time(float seconds);
  bool loop() const { return loop_; }
  void set_loop(bool loop);

  float volume() const { return volume_; }
  void set_volume(float v);
  float spatialBlend() const { return spatialBlend_; }
  void set_spatialBlend(float v);
  float minDistance() const { return minDistance_; }
  void set_minDistance(float v);
  float maxDistance() const { return maxDistance_; }
  void set_maxDistance(float v);
  AudioRolloffMode rolloffMode() const { return rolloffMode_; }
  void set_rolloffMode(AudioRolloffMode mode) { rolloffMode_ = mode; }

  // The falloff factor (0..1) at `distance` from the listener.
  float DistanceGain(float distance) const;
  // What the active listener hears of this source now (0..1).
  float audibleVolume() const;
  // The loudness `listener` hears while this plays (0 without a listener),
  // playing or not.
  float VolumeFor(const AudioListener* listener) const;
  // Left (-1) to right (+1) as `listener` hears it: the sideways share of the
  // direction from the listener (along its own right axis), times
  // spatialBlend; 0 without a listener or at its very position.
  float Pan(const AudioListener* listener) const;

  // Counts the changes of playback a mixer has to follow by jumping (Play,
  // Pause, UnPause, Stop, a new clip or time); running out doesn't count.
  uint32_t playbackGeneration() const { return generation_; }
  // Real seconds the clock has run since it was last set (by Play, UnPause,
  // a new time, or a change of settings); 0 unless playing. time() minus
  // this is where it was set to.
  double secondsSinceClockSet() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  double Now() const;
  double Length() const;
  // The position the clock gives now, before a non-looping clip's end is applied.
  double RawPosition() const;
  bool RanOut() const;
  // Turns a clip that has run out into a stopped source and re-anchors the
  // clock at the present position, before a change of state or settings.
  void Settle();

  Ref<AudioClip> clip_;
  State state_ = State::Stopped;
  // The position at `anchor_` while playing; the held position otherwise.
  double position_ = 0;
  double anchor_ = 0;
  bool playOnAwake_ = true;
  bool loop_ = false;
  float volume_ = 1;
  float spatialBlend_ = 0;
  float minDistance_ = 1;
  float maxDistance_ = 500;
  AudioRolloffMode rolloffMode_ = AudioRolloffMode::Logarithmic;
  uint32_t generation_ = 0;
};

}  // namespace engine
