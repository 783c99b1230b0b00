/*
 * Drives one engine audio source through the life of a sound. SetParm marks the player busy and
 * keeps the finish handler, Play hands over the clip, and Update watches for the source to fall
 * silent, then frees the player and runs the handler. Init has to come first, because it finds or
 * adds the source the others work on. A numbered ticket ties a clip still being loaded to the
 * request that asked for it.
 */
#include "src/audio/AudioEffect.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"

void AudioEffect::Init(float volume, float maxDistance) {
  if (!audioSource_) audioSource_ = GetComponent<engine::AudioSource>();
  if (!audioSource_) {
    audioSource_ = gameObject()->AddComponent<engine::AudioSource>();
    if (audioSource_) audioSource_->set_playOnAwake(false);
  }
  if (!audioSource_) return;
  audioSource_->set_volume(volume);
  audioSource_->set_maxDistance(maxDistance);
  audioSource_->set_rolloffMode(engine::AudioRolloffMode::Linear);
}

void AudioEffect::SetParm(bool isLoop, bool is3D, engine::Vector3 pos, FinishHandler handler) {
  // Has to be cleared before the sound plays: while isFinish is true, Update returns early and the
  // handler never runs.
  isFinish = false;
  cbFinish = std::move(handler);
  transform()->set_position(pos);
  if (!audioSource_) return;
  audioSource_->set_loop(isLoop);
  audioSource_->set_spatialBlend(is3D ? 1.0f : 0.0f);
}

void AudioEffect::Play(engine::Ref<engine::AudioClip> clip) {
  CancelClipLoad();
  if (!audioSource_) return;
  audioSource_->set_clip(std::move(clip));
  audioSource_->Play();
}

void AudioEffect::Stop() {
  CancelClipLoad();
  if (audioSource_) audioSource_->Stop();
  isPause = false;
  isFinish = true;
}

void AudioEffect::Pause() {
  // Without this check, pausing a silent source would set isPause, and Update would then keep the
  // player busy.
  if (!audioSource_ || !audioSource_->isPlaying()) return;
  audioSource_->Pause();
  isPause = true;
}

// While a clip is loading nothing is started here, since the source may still hold the previous
// clip; the new one is started when it arrives.
void AudioEffect::Continue() {
  isPause = false;
  if (!audioSource_) return;
  // Resuming keeps the position a pause held; only a source that isn't
  // paused starts over.
  if (audioSource_->isPaused())
    audioSource_->UnPause();
  else if (!audioSource_->isPlaying() && !loading_)
    audioSource_->Play();
}

void AudioEffect::SetAudioVolumn(float vol) {
  if (audioSource_) audioSource_->set_volume(vol);
}

void AudioEffect::SetMaxDistance(float maxDistance) {
  if (audioSource_) audioSource_->set_maxDistance(maxDistance);
}

uint32_t AudioEffect::BeginClipLoad() {
  loading_ = true;
  return ++loadTicket_;
}

bool AudioEffect::EndClipLoad(uint32_t ticket) {
  // Two loads in a row get tickets 1 and 2: the first clip's 1 no longer matches and is turned
  // down, while 2 passes once and clears loading_.
  if (!loading_ || ticket != loadTicket_) return false;
  loading_ = false;
  return true;
}

void AudioEffect::CancelClipLoad() {
  if (!loading_) return;
  loading_ = false;
  ++loadTicket_;
}

void AudioEffect::Update() {
  if (isFinish || isPause || loading_ || !audioSource_ || audioSource_->isPlaying()) return;
  isFinish = true;
  // Taken before the call: the handler may give this player a new sound with
  // a new handler, which must survive.
  FinishHandler handler = std::move(cbFinish);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
  cbFinish = nullptr;
  if (handler) handler();
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AudioEffect>("", "AudioEffect")
      .Base<Behaviour>()
      .Field("cbFinish", &AudioEffect::cbFinish)
      .Field("isPause", &AudioEffect::isPause)
      .Field("isFinish", &AudioEffect::isFinish)
      .Property("audioSource", &AudioEffect::audioSource)
      .Property("isLoading", &AudioEffect::isLoading)
      .Method("Init", &AudioEffect::Init, {"volume", "maxDistance"})
      .Method("SetParm", &AudioEffect::SetParm, {"isLoop", "is3D", "pos", Arg("cbFinish", Value())})
      .Method("Play", &AudioEffect::Play, {"clip"})
      .Method("Stop", &AudioEffect::Stop)
      .Method("Pause", &AudioEffect::Pause)
      .Method("Continue", &AudioEffect::Continue)
      .Method("SetAudioVolumn", &AudioEffect::SetAudioVolumn, {"vol"})
      .Method("SetMaxDistance", &AudioEffect::SetMaxDistance, {"maxDistance"})
      .Method("IsPlayFinish", &AudioEffect::IsPlayFinish);
}
