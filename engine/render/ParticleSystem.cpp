/*
 * Runs the play state as two flags and a clock: playing, paused, or neither, which means stopped.
 * Play, Pause and Stop change the flags through ForEach, on this system alone or on the children's
 * too, and Update advances the clock only while playing.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace engine {

template <typename F>
void ParticleSystem::ForEach(bool withChildren, F fn) {
  if (!withChildren || !gameObject()) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    // Only a stopped system starts from 0: a paused one resumes at its time, and one already
    // playing is left as it is.
    if (!p.playing_ && !p.paused_) p.time_ = 0;
    p.playing_ = true;
    p.paused_ = false;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    // A stopped system stays stopped; setting paused_ here would make the next Play keep its time.
    if (!p.playing_) return;
    p.playing_ = false;
    p.paused_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    p.playing_ = false;
    p.paused_ = false;
    p.time_ = 0;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem&) {});
}

void ParticleSystem::OnEnable() {
  // Without children: each system starts by its own playOnAwake_.
  if (playOnAwake_) Play(false);
}

void ParticleSystem::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  if (time_ < duration_) return;
  // Subtracting keeps the overshoot: at duration 5, a time of 5.25 becomes 0.25. It needs a
  // duration above zero, which set_duration keeps, or the loop would not end.
  if (loop_) {
    while (time_ >= duration_) time_ -= duration_;
  } else {
    playing_ = false;
    time_ = 0;
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ParticleSystem>("engine", "ParticleSystem")
      .Base<Behaviour>()
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Property("isPaused", &ParticleSystem::isPaused)
      .Property("isStopped", &ParticleSystem::isStopped)
      .Property("isEmitting", &ParticleSystem::isEmitting)
      .Property("time", &ParticleSystem::time, &ParticleSystem::set_time)
      .Property("duration", &ParticleSystem::duration, &ParticleSystem::set_duration)
      .Property("loop", &ParticleSystem::loop, &ParticleSystem::set_loop)
      .Property("playOnAwake", &ParticleSystem::playOnAwake, &ParticleSystem::set_playOnAwake)
      .Property("particleCount", &ParticleSystem::particleCount)
      .Method("Play", &ParticleSystem::Play, {Arg("withChildren", true)})
      .Method("Pause", &ParticleSystem::Pause, {Arg("withChildren", true)})
      .Method("Stop", &ParticleSystem::Stop, {Arg("withChildren", true)})
      .Method("Clear", &ParticleSystem::Clear, {Arg("withChildren", true)});
}
