#include "engine/audio/AudioMixer.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/world/World.h"

namespace engine {

namespace {

struct FreeAudioStream {
  void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};
using AudioStreamPtr = std::unique_ptr<SDL_AudioStream, FreeAudioStream>;

// Clip frames handed to a voice's converter at a time.
// Small: SDL's converter loses samples of larger puts when it resamples.
constexpr int kFeedFrames = 256;
// Output frames mixed at a time on the main thread.
constexpr int kPullFrames = 4096;

struct MixVoice {
  std::shared_ptr<const std::vector<float>> pcm;
  int channels = 0;    // of the clip
  int inChannels = 0;  // handed to the converter: 1 or 2
  int64_t frames = 0;
  // Clip frames of silence to hand over before the clip.
  int64_t silence = 0;
  // Next clip frame to hand over.
  int64_t cursor = 0;
  bool loop = false;
  bool paused = false;
  bool fedAll = false;
  float gainLeft = 0;
  float gainRight = 0;
  AudioStreamPtr stream;
};

struct MixCommand {
  enum class Kind { Start, Update, Stop } kind = Kind::Update;
  int id = 0;
  // Start only.
  std::shared_ptr<const std::vector<float>> pcm;
  int channels = 0;
  int64_t silence = 0;
  int64_t cursor = 0;
  AudioStreamPtr stream;
  // Start and Update.
  bool loop = false;
  bool paused = false;
  float gainLeft = 0;
  float gainRight = 0;
};

}  // namespace

struct AudioMixer::Impl {
  explicit Impl(World& w) : world(w) {}

  World& world;
  bool open = false;
  AudioOutputSettings::Sink sink = AudioOutputSettings::Sink::Null;
  int rate = 0;
  SDL_AudioDeviceID device = 0;
  SNDFILE* file = nullptr;
  std::string filePath;
  bool fileFailed = false;

  // Main side: what each source was last handed over as.
  struct Handed {
    uint32_t generation = 0;
    const AudioClip* clip = nullptr;
  };
  std::unordered_map<int, Handed> handed;
  double carry = 0;

  std::mutex commandMutex;
  std::vector<MixCommand> commands;

  // Mixing side only.
  std::unordered_map<int, MixVoice> voices;
  std::vector<float> feed;
  std::vector<float> scratch;
  std::vector<float> block;

  std::atomic<int64_t> framesMixed{0};
  std::atomic<int> activeVoices{0};

  bool pulls() const { return open && sink != AudioOutputSettings::Sink::Device; }

  static void DeviceCallback(void* user, Uint8* stream, int len) {
    static_cast<Impl*>(user)->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * kChannels));
  }

  void Send(MixCommand c) {
    std::lock_guard<std::mutex> lock(commandMutex);
    commands.push_back(std::move(c));
  }

  // ---- main side ----

  void Sync(double lead) {
    const AudioListener* listener = AudioListener::Active(&world);
    std::unordered_set<int> present;
    for (AudioSource* src : world.FindObjectsOfType<AudioSource>(false)) {
      const int id = src->GetInstanceID();
      present.insert(id);
      auto it = handed.find(id);
      const Ref<AudioClip>& clip = src->clip();
      const bool sounding = (src->isPlaying() || src->isPaused()) && clip && clip->samples() > 0 &&
                            clip->frequency() > 0;
      if (!sounding) {
        // A clip that ran out by itself plays its tail; anything else ends now.
        if (it != handed.end()) {
          if (it->second.generation != src->playbackGeneration() || it->second.clip != clip.raw())
            Send({.kind = MixCommand::Kind::Stop, .id = id});
          handed.erase(it);
        }
        continue;
      }
      const float volume = src->VolumeFor(listener);
      const float pan = src->Pan(listener);
      MixCommand c;
      c.id = id;
      c.loop = src->loop();
      c.paused = src->isPaused();
      c.gainLeft = volume * (pan > 0 ? 1 - pan : 1);
      c.gainRight = volume * (pan < 0 ? 1 + pan : 1);
      if (it != handed.end() && it->second.generation == src->playbackGeneration() && it->second.clip == clip.raw()) {
        c.kind = MixCommand::Kind::Update;
        Send(std::move(c));
        continue;
      }
      const int inChannels = std::min(clip->channels(), 2);
      AudioStreamPtr stream(
          SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(inChannels), clip->frequency(), AUDIO_F32SYS, kChannels, rate));
      if (!stream) {
        Debug::LogWarning(Format("Audio: can't convert {0} ({1} Hz) for output: {2}", clip->name(), clip->frequency(),
                                 SDL_GetError()));
        handed[id] = {src->playbackGeneration(), clip.raw()};
        continue;
      }
      // The block ends where the source's clock is now (see the header); the
      // clock was set `since` seconds ago at `from`: the block starts with
      // silence until then, or further into the clip when that was earlier.
      const double length = clip->length();
      const double since = src->secondsSinceClockSet();
      double from = static_cast<double>(src->time()) - since;
      double silence = 0;
      if (since >= lead) from += since - lead;
      else silence = lead - since;
      if (c.loop && length > 0) from = std::fmod(std::fmod(from, length) + length, length);
      c.kind = MixCommand::Kind::Start;
      c.pcm = clip->sharedData();
      c.channels = clip->channels();
      c.silence = std::llround(silence * clip->frequency());
      c.cursor = std::max<int64_t>(0, std::llround(from * clip->frequency()));
      c.stream = std::move(stream);
      Send(std::move(c));
      handed[id] = {src->playbackGeneration(), clip.raw()};
    }
    for (auto it = handed.begin(); it != handed.end();) {
      if (present.count(it->first)) {
        ++it;
        continue;
      }
      Send({.kind = MixCommand::Kind::Stop, .id = it->first});
      it = handed.erase(it);
    }
  }

  void PullBlock(double seconds) {
    const double want = seconds * rate + carry;
    int64_t frames = static_cast<int64_t>(std::floor(want));
    carry = want - static_cast<double>(frames);
    while (frames > 0) {
      const int n = static_cast<int>(std::min<int64_t>(frames, kPullFrames));
      block.resize(static_cast<size_t>(n) * kChannels);
      Mix(block.data(), n);
      if (file && !fileFailed && sf_writef_float(file, block.data(), n) != n) {
        fileFailed = true;
        Debug::LogError(Format("Audio: writing {0} failed: {1}", filePath, sf_strerror(file)));
      }
      frames -= n;
    }
  }

  // ---- mixing side ----

  void Apply(MixCommand& c) {
    switch (c.kind) {
      case MixCommand::Kind::Stop: voices.erase(c.id); return;
      case MixCommand::Kind::Start: {
        MixVoice v;
        v.channels = c.channels;
        v.inChannels = std::min(c.channels, 2);
        v.frames = static_cast<int64_t>(c.pcm->size()) / c.channels;
        v.pcm = std::move(c.pcm);
        v.silence = c.silence;
        v.cursor = c.cursor;
        v.stream = std::move(c.stream);
        voices[c.id] = std::move(v);
        break;
      }
      case MixCommand::Kind::Update: break;
    }
    auto it = voices.find(c.id);
    if (it == voices.end()) return;  // an update for a voice that has ended
    it->second.loop = c.loop;
    it->second.paused = c.paused;
    it->second.gainLeft = c.gainLeft;
    it->second.gainRight = c.gainRight;
  }

  void Feed(MixVoice& v) {
    feed.resize(static_cast<size_t>(kFeedFrames) * v.inChannels);
    int n = 0;
    while (n < kFeedFrames) {
      if (v.silence > 0) {
        const int k = static_cast<int>(std::min<int64_t>(v.silence, kFeedFrames - n));
        std::fill_n(feed.begin() + static_cast<std::ptrdiff_t>(n) * v.inChannels, k * v.inChannels, 0.0f);
        v.silence -= k;
        n += k;
        continue;
      }
      if (v.cursor >= v.frames) {
        if (!v.loop) break;
        v.cursor = 0;
        continue;
      }
      const int k = static_cast<int>(std::min<int64_t>(v.frames - v.cursor, kFeedFrames - n));
      const float* src = v.pcm->data() + v.cursor * v.channels;
      float* dst = feed.data() + static_cast<std::ptrdiff_t>(n) * v.inChannels;
      for (int f = 0; f < k; ++f)
        for (int ch = 0; ch < v.inChannels; ++ch) dst[f * v.inChannels + ch] = src[f * v.channels + ch];
      v.cursor += k;
      n += k;
    }
    if (n > 0) SDL_AudioStreamPut(v.stream.get(), feed.data(), n * v.inChannels * static_cast<int>(sizeof(float)));
    if (n < kFeedFrames) {
      SDL_AudioStreamFlush(v.stream.get());
      v.fedAll = true;
    }
  }

  // Mixes `frames` frames into `out`; false once the voice has ended.
  bool MixVoiceInto(MixVoice& v, float* out, int frames) {
    if (v.paused) return true;
    const int bytes = frames * kChannels * static_cast<int>(sizeof(float));
    while (!v.fedAll && SDL_AudioStreamAvailable(v.stream.get()) < bytes) Feed(v);
    scratch.resize(static_cast<size_t>(frames) * kChannels);
    const int got = std::max(0, SDL_AudioStreamGet(v.stream.get(), scratch.data(), bytes));
    const int gotFrames = got / (kChannels * static_cast<int>(sizeof(float)));
    for (int f = 0; f < gotFrames; ++f) {
      out[f * 2] += scratch[static_cast<size_t>(f) * 2] * v.gainLeft;
      out[f * 2 + 1] += scratch[static_cast<size_t>(f) * 2 + 1] * v.gainRight;
    }
    return !(v.fedAll && gotFrames < frames && SDL_AudioStreamAvailable(v.stream.get()) == 0);
  }

  void Mix(float* out, int frames) {
    std::vector<MixCommand> batch;
    {
      std::lock_guard<std::mutex> lock(commandMutex);
      batch.swap(commands);
    }
    for (MixCommand& c : batch) Apply(c);
    std::fill_n(out, static_cast<size_t>(frames) * kChannels, 0.0f);
    for (auto it = voices.begin(); it != voices.end();) {
      if (MixVoiceInto(it->second, out, frames)) ++it;
      else it = voices.erase(it);
    }
    for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    framesMixed.fetch_add(frames, std::memory_order_relaxed);
    activeVoices.store(static_cast<int>(voices.size()), std::memory_order_relaxed);
  }

  // ---- outputs ----

  // Initialises SDL's sound and opens the device, paused (its callback
  // doesn't run until unpaused); on failure `why` is SDL's reason and SDL's
  // sound is shut down again. Touches nothing of the mixer's state, so a
  // helper thread may run it.
  static SDL_AudioDeviceID TryOpenDevice(const AudioOutputSettings& s, Impl* user, int& gotRate, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return 0;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = s.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = static_cast<Uint16>(std::clamp(s.bufferFrames, 64, 16384));
    want.callback = &Impl::DeviceCallback;
    want.userdata = user;
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(s.deviceName.empty() ? nullptr : s.deviceName.c_str(), 0,
                                                         &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (opened == 0) {
      why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    gotRate = have.freq;
    return opened;
  }

  void UseDevice(SDL_AudioDeviceID opened, int gotRate) {
    device = opened;
    rate = gotRate;
    sink = AudioOutputSettings::Sink::Device;
    open = true;
    SDL_PauseAudioDevice(device, 0);
  }

  bool OpenDevice(const AudioOutputSettings& s, std::string& why) {
    int gotRate = 0;
    const SDL_AudioDeviceID opened = TryOpenDevice(s, this, gotRate, why);
    if (opened == 0) return false;
    UseDevice(opened, gotRate);
    return true;
  }

  // The outcome of a device that didn't open, as Open reports it.
  void DeviceFailed(const AudioOutputSettings& s, const std::string& why) {
    if (s.sink == AudioOutputSettings::Sink::Auto) {
      Debug::LogWarning(Format("Audio: no sound device ({0}); sound is mixed to nothing", why));
      OpenNull(s.sampleRate);
    } else {
      Debug::LogError(Format("Audio: can't open a sound device: {0}", why));
    }
  }

  // ---- a device opening on a helper thread ----

  // Probing the system's sound can take long (with no sound system at all,
  // giving up waits out a tenth of a second in SDL's ALSA hot-plug thread),
  // so the caller doesn't wait for it. Meanwhile the main thread holds SDL's
  // event subsystem: SDL's init and quit of the sound then only count it up
  // and down and never start or stop it under the frame's event pumping.
  struct PendingOpen {
    AudioOutputSettings settings;
    std::thread thread;
    std::atomic<bool> decided{false};  // the fields below are set
    std::atomic<bool> finished{false};  // the thread is done with SDL
    SDL_AudioDeviceID opened = 0;
    int gotRate = 0;
    std::string why;
    bool applied = false;  // main side: the outcome is in use
  };
  std::unique_ptr<PendingOpen> pending;

  bool OpenDeviceInBackground(const AudioOutputSettings& s) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    pending = std::make_unique<PendingOpen>();
    pending->settings = s;
    PendingOpen* p = pending.get();
    p->thread = std::thread([p, this] {
      // A count of SDL's sound of the helper's own, let go only after the
      // outcome is handed over: after a failure that last count is the slow
      // shutdown, which then no longer holds anyone up.
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        p->why = SDL_GetError();
        p->decided.store(true, std::memory_order_release);
      } else {
        p->opened = TryOpenDevice(p->settings, this, p->gotRate, p->why);
        p->decided.store(true, std::memory_order_release);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);  // an open device keeps the count it took
      }
      // SDL frees a thread's own storage (its error text among it) only for
      // threads it started itself; this one is ours.
      SDL_TLSCleanup();
      p->finished.store(true, std::memory_order_release);
    });
    return true;
  }

  // Main side: puts a decided outcome to use and, once the helper is done
  // with SDL, joins it and lets go of the event subsystem. `wait`: waits
  // for both.
  void SettlePending(bool wait) {
    if (!pending) return;
    if (wait && pending->thread.joinable()) pending->thread.join();
    if (!pending->applied && pending->decided.load(std::memory_order_acquire)) {
      pending->applied = true;
      if (pending->opened != 0) UseDevice(pending->opened, pending->gotRate);
      else DeviceFailed(pending->settings, pending->why);
    }
    if (!pending->finished.load(std::memory_order_acquire)) return;
    if (pending->thread.joinable()) pending->thread.join();
    pending.reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  bool OpenFile(const AudioOutputSettings& s) {
    if (s.filePath.empty()) {
      Debug::LogError("Audio: the file output needs a file path");
      return false;
    }
    SF_INFO info{};
    info.samplerate = s.sampleRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const std::string part = s.filePath + ".part";
    file = sf_open(part.c_str(), SFM_WRITE, &info);
    if (!file) {
      Debug::LogError(Format("Audio: can't write {0}: {1}", part, sf_strerror(nullptr)));
      return false;
    }
    filePath = s.filePath;
    fileFailed = false;
    rate = s.sampleRate;
    sink = AudioOutputSettings::Sink::File;
    open = true;
    return true;
  }

  void OpenNull(int sampleRate) {
    rate = sampleRate;
    sink = AudioOutputSettings::Sink::Null;
    open = true;
  }

  void Close() {
    SettlePending(true);
    if (device != 0) {
      // Returns once the callback has finished; nothing mixes after this.
      SDL_CloseAudioDevice(device);
      device = 0;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (file) {
      const std::string part = filePath + ".part";
      const bool closed = sf_close(file) == 0;
      file = nullptr;
      std::error_code ec;
      if (!closed || fileFailed) {
        if (!fileFailed) Debug::LogError(Format("Audio: finishing {0} failed", filePath));
        std::filesystem::remove(part, ec);
      } else {
        std::filesystem::rename(part, filePath, ec);
        if (ec) {
          Debug::LogError(Format("Audio: can't move {0} to {1}: {2}", part, filePath, ec.message()));
          std::filesystem::remove(part, ec);
        }
      }
    }
    {
      std::lock_guard<std::mutex> lock(commandMutex);
      commands.clear();
    }
    voices.clear();
    handed.clear();
    carry = 0;
    open = false;
    sink = AudioOutputSettings::Sink::Null;
    rate = 0;
    activeVoices.store(0, std::memory_order_relaxed);
  }
};

AudioMixer::AudioMixer(World& world) : impl_(std::make_unique<Impl>(world)) {}

AudioMixer::~AudioMixer() { impl_->Close(); }

bool AudioMixer::Open(const AudioOutputSettings& settings) {
  impl_->Close();
  if (settings.sampleRate < 8000 || settings.sampleRate > 384000) {
    Debug::LogError(Format("Audio: unsupported output rate {0} Hz", settings.sampleRate));
    return false;
  }
  using Sink = AudioOutputSettings::Sink;
  std::string why;
  switch (settings.sink) {
    case Sink::Device:
    case Sink::Auto:
      if (settings.openInBackground && impl_->OpenDeviceInBackground(settings)) return true;
      if (impl_->OpenDevice(settings, why)) return true;
      impl_->DeviceFailed(settings, why);
      return settings.sink == Sink::Auto;
    case Sink::File: return impl_->OpenFile(settings);
    case Sink::Null: impl_->OpenNull(settings.sampleRate); return true;
  }
  return false;
}

void AudioMixer::Close() { impl_->Close(); }

void AudioMixer::CloseForExit() {
  impl_->SettlePending(true);
  if (impl_->device != 0) {
    SDL_PauseAudioDevice(impl_->device, 1);  // under the device's lock: no callback runs past this
    impl_->device = 0;
  }
  impl_->Close();
}
bool AudioMixer::isOpen() const { return impl_->open; }
AudioOutputSettings::Sink AudioMixer::sink() const { return impl_->sink; }
int AudioMixer::sampleRate() const { return impl_->rate; }

void AudioMixer::EndFrame() {
  impl_->SettlePending(false);
  if (!impl_->open) return;
  const double dt = impl_->world.time().unscaledDeltaTime;
  const bool pulls = impl_->pulls();
  impl_->Sync(pulls ? dt : 0.0);
  if (pulls) impl_->PullBlock(dt);
}

int64_t AudioMixer::framesMixed() const { return impl_->framesMixed.load(std::memory_order_relaxed); }
int AudioMixer::activeVoices() const { return impl_->activeVoices.load(std::memory_order_relaxed); }

}  // namespace engine
