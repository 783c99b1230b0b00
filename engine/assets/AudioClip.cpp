/*
 * Decodes sound files held in memory into interleaved float samples and wraps them in a clip.
 * Decode hands libsndfile a set of callbacks over a MemoryFile, reads the sound in chunks, and
 * passes the result to the constructor, which trims it to whole frames and freezes it behind a
 * shared pointer. Failures come back as an empty Ref with the reason in error.
 */
#include "engine/assets/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {

// The decoder reads the file from memory through these callbacks.
struct MemoryFile {
  std::span<const uint8_t> bytes;
  // Stays within 0 and bytes.size(): Seek refuses other targets and Read advances by no more than
  // what is left.
  sf_count_t pos = 0;
};

sf_count_t FileLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  sf_count_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = f->pos; break;
    case SEEK_END: base = size; break;
    default: return -1;
  }
  // Offsets come from the file itself; refuse any that would overflow or leave it.
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return -1;
  // The end itself is a valid position. In a 100-byte file at position 40, a move of +60 lands on
  // 100, where Read returns 0, while +61 or -41 is refused.
  f->pos = base + offset;
  return f->pos;
}

sf_count_t Read(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  if (count <= 0 || f->pos >= size) return 0;
  const sf_count_t n = std::min(count, size - f->pos);
  std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<size_t>(n));
  f->pos += n;
  return n;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened with SFM_READ, so there is nothing to
// store.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : Object(std::move(name)), channels_(std::max(channels, 0)), frequency_(std::max(frequency, 0)) {
  // Seven samples in two channels become six, which is three frames. Without channels there are no
  // frames, so the data is emptied, yet data_ still points to a vector.
  if (channels_ > 0) data.resize(data.size() - data.size() % channels_);
  else data.clear();
  data_ = std::make_shared<const std::vector<float>>(std::move(data));
}

float AudioClip::length() const {
  return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples()) / frequency_) : 0.0f;
}

Ref<AudioClip> AudioClip::Decode(std::span<const uint8_t> file, std::string name, std::string& error) {
  if (file.empty()) {
    error = "no audio data";
    return {};
  }
  MemoryFile mem{file};
  SF_VIRTUAL_IO io{FileLength, Seek, Read, Write, Tell};
  SF_INFO info;
  // libsndfile expects the format field to be zero when it opens a file for reading.
  std::memset(&info, 0, sizeof info);
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &mem);
  if (!sf) {
    // There is no handle after a failed open, so the reason is asked for with a null one.
    error = Format("not a sound file this decoder reads: {0}", sf_strerror(nullptr));
    return {};
  }
  // Closes the decoder on each return below. It is declared after mem, so it is destroyed first,
  // while the callbacks' memory still exists.
  struct Closer {
    SNDFILE* sf;
    ~Closer() { sf_close(sf); }
  } closer{sf};
  // Checked before info.channels sizes the chunk buffer.
  if (info.channels <= 0 || info.channels > kMaxChannels || info.samplerate <= 0) {
    error = Format("unsupported sound: {0} channels at {1} Hz", info.channels, info.samplerate);
    return {};
  }
  // The frame count in the header only sizes the first reservation; the data
  // actually read decides the length.
  std::vector<float> data;
  const uint64_t hinted = info.frames > 0 ? static_cast<uint64_t>(info.frames) * info.channels : 0;
  // At most 4,194,304 samples are reserved up front, whatever the header says; longer sounds grow
  // as they are read.
  data.reserve(static_cast<size_t>(std::min<uint64_t>(hinted, 1u << 22)));
  const sf_count_t chunkFrames = 4096;
  std::vector<float> chunk(static_cast<size_t>(chunkFrames) * info.channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(sf, chunk.data(), chunkFrames);
    if (got <= 0) break;
    const size_t n = static_cast<size_t>(got) * info.channels;
    // Counts samples over all channels and is tested before the insert, so data never passes the
    // limit.
    if (data.size() + n > kMaxSamples) {
      error = Format("sound is longer than {0} samples", kMaxSamples);
      return {};
    }
    data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // The loop ends the same way at the end of the sound and on a decoding error; this tells the two
  // apart, so a sound cut short by an error is not returned as a clip.
  if (sf_error(sf) != SF_ERR_NO_ERROR) {
    error = Format("damaged sound file: {0}", sf_strerror(sf));
    return {};
  }
  return MakeRef<AudioClip>(std::move(name), info.channels, info.samplerate, std::move(data));
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AudioClip>("engine", "AudioClip")
      .Base<Object>()
      .Property("length", &AudioClip::length)
      .Property("samples", &AudioClip::samples)
      .Property("channels", &AudioClip::channels)
      .Property("frequency", &AudioClip::frequency);
}
