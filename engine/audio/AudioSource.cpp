/*
 * Tracks where a clip's playback stands without touching samples. While playing, the position is
 * derived on demand as position_ plus the unscaled time since anchor_; otherwise position_ alone
 * holds it. Nothing ticks per frame, so a clip that ran out keeps state_ at Playing until Settle
 * turns it into Stopped, and queries have to test RanOut themselves. Changes that make a mixer
 * jump raise generation_. Loudness and pan are computed from the settings and the listener passed
 * in, independent of the clock.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// Settings come from scripts and content files; NaN would poison every later
// computation, so it counts as the lowest value.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// Also used on distances, where NaN then counts as 0, meaning right at the listener.
float NonNegative(float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); }
}  // namespace

double AudioSource::Now() const {
  GameObject* go = gameObject();
  World* w = go ? go->world() : nullptr;
  return w ? w->time().unscaledTime : 0.0;
}

double AudioSource::Length() const { return clip_ ? static_cast<double>(clip_->length()) : 0.0; }

// The max keeps the position from running backwards when Now() falls below anchor_, as it can when
// the source has no world and Now() gives 0.
double AudioSource::RawPosition() const {
  if (state_ != State::Playing) return position_;
  return position_ + std::max(0.0, Now() - anchor_);
}

bool AudioSource::RanOut() const {
  // A looping clip of no length can't wrap either: it ends at once.
  return state_ == State::Playing && (!loop_ || Length() <= 0) && RawPosition() >= Length();
}

// Folding a loop here keeps position_ within the clip: 5 s into a looping 2 s clip becomes
// position 1 with the anchor at now. A paused or stopped source is left untouched.
void AudioSource::Settle() {
  if (RanOut()) {
    state_ = State::Stopped;
    position_ = 0;
    return;
  }
  if (state_ == State::Playing) {
    double p = RawPosition();
    const double len = Length();
    if (loop_ && len > 0) p = std::fmod(p, len);
    position_ = p;
    anchor_ = Now();
  }
}

void AudioSource::set_clip(Ref<AudioClip> clip) {
  ++generation_;
  clip_ = std::move(clip);
  state_ = State::Stopped;
  position_ = 0;
}

// Playing or paused sources restart from 0; only a stopped one uses position_, cut to the clip's
// length.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can not play a disabled audio source");
    return;
  }
  if (!clip_) return;
  // A position set while stopped is where playing starts; otherwise the start.
  const double from = state_ == State::Stopped && !RanOut() ? std::min(position_, Length()) : 0.0;
  ++generation_;
  state_ = State::Playing;
  position_ = from;
  anchor_ = Now();
}

void AudioSource::Pause() {
  // Settling first banks the time played so far in position_, and a clip that already ran out
  // becomes Stopped, so it can't be paused.
  Settle();
  if (state_ != State::Playing) return;
  ++generation_;
  state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  ++generation_;
  state_ = State::Playing;
  // Without a new anchor the time spent paused would count as played.
  anchor_ = Now();
}

void AudioSource::Stop() {
  ++generation_;
  state_ = State::Stopped;
  position_ = 0;
}

double AudioSource::secondsSinceClockSet() const {
  return state_ == State::Playing && !RanOut() ? std::max(0.0, Now() - anchor_) : 0.0;
}

bool AudioSource::isPlaying() const { return state_ == State::Playing && !RanOut(); }

// Reads the clock without settling it, so it repeats the run-out and wrap rules of Settle. Without
// a clip the length is 0 and so is the result.
float AudioSource::time() const {
  if (RanOut()) return 0.0f;
  double p = RawPosition();
  const double len = Length();
  if (loop_ && len > 0) p = std::fmod(p, len);
  return static_cast<float>(std::min(p, len));
}

void AudioSource::set_time(float seconds) {
  // A clip that ran out is stopped here, so the new time becomes the start of the next Play
  // instead of reviving it.
  Settle();
  const double len = Length();
  double p = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), 0.0, len);
  position_ = p;
  ++generation_;
  if (state_ == State::Playing) anchor_ = Now();
}

void AudioSource::set_loop(bool loop) {
  // Must come before the flag changes: a looping 2 s clip at raw position 5 would otherwise count
  // as run out the moment looping is switched off.
  Settle();
  loop_ = loop;
}

void AudioSource::set_volume(float v) { volume_ = Clamp01(v); }
void AudioSource::set_spatialBlend(float v) { spatialBlend_ = Clamp01(v); }
void AudioSource::set_minDistance(float v) { minDistance_ = NonNegative(v); }
void AudioSource::set_maxDistance(float v) { maxDistance_ = NonNegative(v); }

float AudioSource::DistanceGain(float distance) const {
  const float d = NonNegative(distance);
  if (d <= minDistance_) return 1.0f;
  if (rolloffMode_ == AudioRolloffMode::Linear) {
    // Past the minimum, max <= min means there is no room to fade: silent.
    if (d >= maxDistance_) return 0.0f;
    // Here min < d < max, so the divisor is above 0. With 10 and 20, a distance of 15 gives 0.5.
    return (maxDistance_ - d) / (maxDistance_ - minDistance_);
  }
  // With 1 and 500, distance 4 gives 0.25 and anything past 500 stays at 0.002. If both distances
  // are 0 this is 0/0, and Clamp01 turns the NaN into 0.
  return Clamp01(minDistance_ / std::min(d, std::max(maxDistance_, minDistance_)));
}

float AudioSource::audibleVolume() const {
  if (!isPlaying()) return 0.0f;
  GameObject* go = gameObject();
  return VolumeFor(AudioListener::Active(go ? go->world() : nullptr));
}

float AudioSource::Pan(const AudioListener* listener) const {
  if (!listener || spatialBlend_ <= 0) return 0.0f;
  const Transform* ear = listener->transform();
  // Turning the offset into the listener's own axes makes x the sideways part: (3, 0, 4) has
  // length 5 and pans 0.6, or 0.3 at a blend of 0.5.
  const Vector3 rel = ear->rotation().Inverse() * (transform()->position() - ear->position());
  const float d = rel.magnitude();
  if (!(d > 0)) return 0.0f;
  return std::clamp(rel.x / d, -1.0f, 1.0f) * spatialBlend_;
}

float AudioSource::VolumeFor(const AudioListener* listener) const {
  if (!listener) return 0.0f;
  float gain = 1.0f;
  if (spatialBlend_ > 0) {
    const float d = Vector3::Distance(transform()->position(), listener->transform()->position());
    // The flat share ignores distance: a blend of 0.5 with a falloff of 0.2 gives 0.5 + 0.1 = 0.6,
    // before volume.
    gain = (1 - spatialBlend_) + spatialBlend_ * DistanceGain(d);
  }
  return volume_ * gain;
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<AudioRolloffMode>("engine", "AudioRolloffMode")
      .Member("Logarithmic", AudioRolloffMode::Logarithmic)
      .Member("Linear", AudioRolloffMode::Linear);
  ClassBuilder<AudioSource>("engine", "AudioSource")
      .Base<Behaviour>()
      .Property("clip", [](const AudioSource& s) { return s.clip(); },
                [](AudioSource& s, Ref<AudioClip> c) { s.set_clip(std::move(c)); })
      .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::set_playOnAwake)
      .Property("isPlaying", &AudioSource::isPlaying)
      .Property("time", &AudioSource::time, &AudioSource::set_time)
      .Property("loop", &AudioSource::loop, &AudioSource::set_loop)
      .Property("volume", &AudioSource::volume, &AudioSource::set_volume)
      .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::set_spatialBlend)
      .Property("minDistance", &AudioSource::minDistance, &AudioSource::set_minDistance)
      .Property("maxDistance", &AudioSource::maxDistance, &AudioSource::set_maxDistance)
      .Property("rolloffMode", &AudioSource::rolloffMode, &AudioSource::set_rolloffMode)
      .Property("audibleVolume", &AudioSource::audibleVolume)
      .Method("Play", &AudioSource::Play)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("Stop", &AudioSource::Stop);
}
