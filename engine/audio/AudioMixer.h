#pragma once
// AudioMixer: a world's sound output. The audio sources of the world mix
// into one stereo stream of 32-bit floats that goes to one output:
//  - Device: an SDL audio device (the system's sound, or whichever SDL
//    driver SDL_AUDIODRIVER names, e.g. "disk"); its callback thread mixes;
//  - File: a WAV file (16-bit PCM), written as "<path>.part" and renamed
//    to the path when the output closes, so it never stands half written;
//  - Null: mixes and drops the result (a headless server);
//  - Auto: the device when one opens, else Null with one line.
// Until Open is called there is no output and nothing is mixed.
//
// Threads: the main thread hands the mixer what to play (EndFrame, in step
// 8 of each frame, after deferred destroys) through a locked queue of
// commands; the mixing side (the device's callback thread, or the main
// thread for File and Null) only mixes what it was handed, keeping its
// voices to itself. Clip samples are shared, never copied or changed.
//
// Timing: a voice follows its source's clock (AudioSource). For File and
// Null the main thread mixes, at the end of each frame, the frame's real
// step of output (whole samples, the remainder carried on), and that block
// stands for the frame's stretch of time: a source that had played p
// seconds by the end of the frame starts the block p seconds before its end
// (after silence when p is shorter than the frame). So the output is exact
// and the same on every run. A device plays from the position the source
// has when handed over, a buffer's latency later.
//
// Each voice: the clip is converted to the output's rate and to stereo by
// an SDL audio stream (clips of more than two channels play their first
// two), then scaled by the source's loudness (volume, spatial blend and
// distance falloff to the active listener, AudioSource::VolumeFor) and
// panned by balance (AudioSource::Pan: at +1 only the right ear hears it, a
// centred or flat sound is heard fully in both). A paused source holds its
// voice silent; a stopped, disabled or destroyed source ends it at once; a
// clip that ran out plays its last samples and ends. The sum is clipped to
// -1..1. Without a listener everything plays silent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;

struct AudioOutputSettings {
  enum class Sink { Auto, Device, File, Null };
  Sink sink = Sink::Auto;
  // Asked for; a device may give another rate, which the mixer then uses.
  int sampleRate = 48000;
  // Frames per device callback.
  int bufferFrames = 1024;
  // The WAV file of the File sink.
  std::string filePath;
  // The device to open; empty for the system's default.
  std::string deviceName;
  // Auto and Device: Open returns at once and the device opens on a helper
  // thread (probing the system's sound can take a tenth of a second, more
  // with no sound system at all). Nothing is mixed until it is open; the
  // sources then play from where their clocks are. The outcome (and its
  // line) comes at the end of the frame in which it is known; Close waits
  // for an open still on its way.
  bool openInBackground = false;
};

class AudioMixer {
 public:
  static constexpr int kChannels = 2;

  explicit AudioMixer(World& world);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Closes any open output, then opens the one asked for. False, with one
  // line, if it can't be opened (Auto always opens; so does a device opened
  // in the background, whose failure is reported when it is known).
  bool Open(const AudioOutputSettings& settings);
  // Stops mixing and closes the output (the File sink's WAV is finished).
  void Close();
  // Close for a process about to end: a device is paused (no callback
  // reaches the mixer after this returns) but left open, since closing it
  // waits out two buffers of playback while SDL lets the sound drain; the
  // process's end releases it. Everything else closes as Close does.
  void CloseForExit();
  bool isOpen() const;
  // The output in use (Null while closed).
  AudioOutputSettings::Sink sink() const;
  // The rate of the output in use (0 while closed).
  int sampleRate() const;

  // Step 8: hands over the state of the world's sources; for File and Null
  // also mixes this frame's block.
  void EndFrame();

  // What the mixing side has done so far (safe from any thread).
  int64_t framesMixed() const;
  int activeVoices() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
