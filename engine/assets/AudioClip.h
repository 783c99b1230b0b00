#pragma once
// AudioClip: decoded sound, as 32-bit float samples in -1..1, interleaved by
// channel (frame 0 channel 0, frame 0 channel 1, ...).
//
// Ownership: the engine owns the object; holders keep a Ref. The samples are
// the clip's own, so it outlives the bundle it came from; they never change
// after construction and are shared (sharedData) with the audio mixer's
// thread, which may go on playing them after the clip is gone.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AudioClip : public Object {
 public:
  static constexpr int kMaxChannels = 16;
  // About 12 minutes of 44.1 kHz stereo; decoding stops with an error past it,
  // so a forged header can't make the decoder fill memory.
  static constexpr uint64_t kMaxSamples = 64ull << 20;

  // `data` holds whole frames; a trailing partial frame is dropped.
  AudioClip(std::string name, int channels, int frequency, std::vector<float> data);

  // A clip from the bytes of a sound file (WAV, OGG/Vorbis, FLAC, ... as the
  // decoder library reads them); empty, with `error` set, if they can't be decoded.
  static Ref<AudioClip> Decode(std::span<const uint8_t> file, std::string name, std::string& error);

  // Length in seconds.
  float length() const;
  // Length in frames (samples per channel).
  int samples() const { return channels_ > 0 ? static_cast<int>(data_->size() / channels_) : 0; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  const std::vector<float>& data() const { return *data_; }
  const std::shared_ptr<const std::vector<float>>& sharedData() const { return data_; }

 private:
  int channels_;
  int frequency_;
  std::shared_ptr<const std::vector<float>> data_;
};

}  // namespace engine
