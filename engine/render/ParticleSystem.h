#pragma once
// ParticleSystem: the play state of a particle effect (`engine.ParticleSystem`
// for scripts): play, pause, stop and clear, its duration and looping, and
// its time. The engine does not emit or draw particles yet, so particleCount
// stays 0; the state is what the shell and scripts drive and read.
// With playOnAwake the system starts when enabled; a non-looping system
// stops after `duration` seconds of scaled time.
#include "engine/scene/Behaviour.h"

namespace engine {

class ParticleSystem : public Behaviour {
 public:
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  bool isEmitting() const { return playing_; }
  float time() const { return time_; }
  void set_time(float t) { time_ = t < 0 ? 0 : t; }
  float duration() const { return duration_; }
  void set_duration(float d) { duration_ = d > 0 ? d : 0.05f; }
  bool loop() const { return loop_; }
  void set_loop(bool v) { loop_ = v; }
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool v) { playOnAwake_ = v; }
  int particleCount() const { return 0; }

  // `withChildren`: the systems of the child objects too.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Clear(bool withChildren = true);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  template <typename F>
  void ForEach(bool withChildren, F fn);

  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  float duration_ = 5;
  bool loop_ = true;
  bool playOnAwake_ = true;
};

}  // namespace engine
