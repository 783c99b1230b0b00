#pragma once
// AudioEffect: one player of the AudioManager (music or a sound), a component
// on its own child object of the manager, driving the engine AudioSource on
// that object.
//
// A player is busy from SetParm until the frame in which its source is found
// not playing (its finish handler then runs once) or until Stop; a paused
// player stays busy. A player whose clip is still being loaded (AudioManager
// marks it) stays busy too: until the clip has arrived and started, or the
// load gave nothing. The finish handler is forgotten before it is called, so
// a handler that starts a new sound on this same player keeps the new one's
// handler.
//
// Ownership: the engine owns the component; the handler is held until it has
// run or SetParm replaces it.
#include <cstdint>
#include <functional>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Behaviour.h"

class AudioManager;

class AudioEffect : public engine::Behaviour {
 public:
  using FinishHandler = std::function<void()>;

  // Adds the audio source if missing (not playing at creation); sets its
  // volume, maximum distance and a linear distance falloff.
  void Init(float volume, float maxDistance);
  // Marks the player busy, keeps the handler, moves the object to `pos`, sets
  // looping and the spatial blend (1 when `is3D`, else 0).
  void SetParm(bool isLoop, bool is3D, engine::Vector3 pos, FinishHandler cbFinish);
  // Sets the source's clip and starts it (an empty clip plays nothing).
  void Play(engine::Ref<engine::AudioClip> clip);
  // Stops the source; the player is free again. The handler is neither
  // called nor cleared.
  void Stop();
  // Pauses a playing source.
  void Pause();
  // Goes on from where Pause held the source; starts it again when it isn't
  // paused and not playing.
  void Continue();
  void SetAudioVolumn(float vol);
  void SetMaxDistance(float maxDistance);
  bool IsPlayFinish() const { return isFinish; }

  engine::AudioSource* audioSource() const { return audioSource_.get(); }
  // True while the player waits for its clip to arrive.
  bool isLoading() const { return loading_; }

  void Update() override;

  FinishHandler cbFinish;
  bool isPause = false;
  // True: the player is free for reuse.
  bool isFinish = true;

 private:
  friend class AudioManager;
  // The wait for a clip. Each wait has a ticket; Play, Stop and a newer wait
  // end it, so a clip arriving for an older request is not played over what
  // the player does now.
  uint32_t BeginClipLoad();
  // False when the wait with `ticket` is no longer the current one.
  bool EndClipLoad(uint32_t ticket);
  void CancelClipLoad();

  engine::Ref<engine::AudioSource> audioSource_;
  uint32_t loadTicket_ = 0;
  bool loading_ = false;
};
