// tolva-test: threads
// The mixer on a real SDL audio device, mixed by the device's callback
// thread: SDL's "disk" driver stands in for a sound card and writes what it
// is given to a file, at the pace of real playback.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/world/World.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

// Steps the world until `done` or about five seconds have passed.
template <typename Done>
bool StepWhileWaiting(World& world, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    world.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(AudioDevice, TheCallbackThreadMixesWhatTheMainThreadHandsOver) {
  tolva::test::TempDir dir("tolva-audio-device");
  const std::string raw = dir.Path("device.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  World world;
  tolva::test::LogCapture log;
  GameObject::Create("Listener")->AddComponent<AudioListener>();
  AudioSource* src = GameObject::Create("speaker")->AddComponent<AudioSource>();
  src->set_playOnAwake(false);
  src->set_clip(MakeRef<AudioClip>("tone", 1, 22050, std::vector<float>(2205, 0.5f)));
  src->set_loop(true);

  AudioOutputSettings settings;
  settings.sink = AudioOutputSettings::Sink::Device;
  settings.sampleRate = 48000;
  settings.bufferFrames = 512;
  ASSERT_TRUE(world.audio().Open(settings)) << (log.Errors().empty() ? "" : log.Errors()[0]);
  EXPECT_EQ(world.audio().sink(), AudioOutputSettings::Sink::Device);
  const int rate = world.audio().sampleRate();
  EXPECT_GT(rate, 0);

  src->Play();
  EXPECT_TRUE(StepWhileWaiting(world, [&] { return world.audio().activeVoices() == 1; }));
  const int64_t heard = world.audio().framesMixed();
  EXPECT_TRUE(StepWhileWaiting(world, [&] { return world.audio().framesMixed() > heard + rate / 10; }));
  src->Stop();
  EXPECT_TRUE(StepWhileWaiting(world, [&] { return world.audio().activeVoices() == 0; }));
  world.audio().Close();
  EXPECT_FALSE(world.audio().isOpen());

  // The device got the tone: 0.5 in both channels as 32-bit floats.
  const std::string bytes = tolva::test::ReadFile(raw);
  size_t loud = 0;
  for (size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
    float v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    if (v > 0.49f && v < 0.51f) ++loud;
  }
  EXPECT_GT(loud, static_cast<size_t>(rate / 10));
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioDevice, WithoutADeviceAutoMixesToNothingAndSaysSoOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  World world;
  tolva::test::LogCapture log;
  AudioOutputSettings settings;
  ASSERT_TRUE(world.audio().Open(settings));
  EXPECT_EQ(world.audio().sink(), AudioOutputSettings::Sink::Null);
  EXPECT_EQ(log.Count(LogType::Warning), 1u);
  world.StepFrames(3, 1.0 / 60);
  EXPECT_EQ(world.audio().framesMixed(), 3 * 800);
  settings.sink = AudioOutputSettings::Sink::Device;
  EXPECT_FALSE(world.audio().Open(settings));
  EXPECT_EQ(log.Errors().size(), 1u);
  unsetenv("SDL_AUDIODRIVER");
}

// Opened on a helper thread: Open returns at once, nothing is mixed until
// the device is there, and a source already playing then plays on it.
TEST(AudioDevice, ABackgroundOpenHandsTheDeviceOverAtTheEndOfAFrame) {
  tolva::test::TempDir dir("tolva-audio-device");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", dir.Path("device.raw").c_str(), 1);
  const Uint32 eventsBefore = SDL_WasInit(SDL_INIT_EVENTS);
  {
    World world;
    tolva::test::LogCapture log;
    GameObject::Create("Listener")->AddComponent<AudioListener>();
    AudioSource* src = GameObject::Create("speaker")->AddComponent<AudioSource>();
    src->set_playOnAwake(false);
    src->set_clip(MakeRef<AudioClip>("tone", 1, 22050, std::vector<float>(2205, 0.5f)));
    src->set_loop(true);
    src->Play();

    AudioOutputSettings settings;
    settings.sink = AudioOutputSettings::Sink::Device;
    settings.bufferFrames = 512;
    settings.openInBackground = true;
    ASSERT_TRUE(world.audio().Open(settings));
    EXPECT_FALSE(world.audio().isOpen());  // its outcome is taken at the end of a frame
    EXPECT_EQ(world.audio().framesMixed(), 0);
    ASSERT_TRUE(StepWhileWaiting(world, [&] { return world.audio().isOpen(); }));
    EXPECT_EQ(world.audio().sink(), AudioOutputSettings::Sink::Device);
    EXPECT_GT(world.audio().sampleRate(), 0);
    EXPECT_TRUE(StepWhileWaiting(world, [&] { return world.audio().activeVoices() == 1; }));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(log.Count(LogType::Warning), 0u);
    world.audio().Close();
    EXPECT_FALSE(world.audio().isOpen());
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), eventsBefore);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

// A background open that fails ends as the same open would: Auto mixes to
// nothing with its one warning, Device stays closed with its one error; and
// SDL is left as it was found.
TEST(AudioDevice, ABackgroundOpenThatFailsEndsAsAnOpenOnTheSpotWould) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const Uint32 eventsBefore = SDL_WasInit(SDL_INIT_EVENTS);
  {
    World world;
    tolva::test::LogCapture log;
    AudioOutputSettings settings;
    settings.openInBackground = true;
    ASSERT_TRUE(world.audio().Open(settings));
    ASSERT_TRUE(StepWhileWaiting(world, [&] { return world.audio().isOpen(); }));
    EXPECT_EQ(world.audio().sink(), AudioOutputSettings::Sink::Null);
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
    const int64_t mixed = world.audio().framesMixed();
    world.StepFrames(3, 1.0 / 60);
    EXPECT_EQ(world.audio().framesMixed(), mixed + 3 * 800);

    settings.sink = AudioOutputSettings::Sink::Device;
    ASSERT_TRUE(world.audio().Open(settings));
    world.StepFrames(1, 1.0 / 60);
    world.audio().Close();  // waits for an open still on its way
    EXPECT_FALSE(world.audio().isOpen());
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), eventsBefore);
  unsetenv("SDL_AUDIODRIVER");
}

// A world that ends while its device is still opening waits for the helper
// and closes what it opened.
TEST(AudioDevice, AWorldEndingDuringABackgroundOpenClosesTheDevice) {
  tolva::test::TempDir dir("tolva-audio-device");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", dir.Path("device.raw").c_str(), 1);
  const Uint32 eventsBefore = SDL_WasInit(SDL_INIT_EVENTS);
  for (int i = 0; i < 3; ++i) {
    World world;
    AudioOutputSettings settings;
    settings.sink = AudioOutputSettings::Sink::Device;
    settings.openInBackground = true;
    ASSERT_TRUE(world.audio().Open(settings));
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), eventsBefore);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

// Closing for the process's end leaves the device open but paused: nothing
// reaches the mixer after it returns (the test then closes SDL's sound).
TEST(AudioDevice, CloseForExitPausesTheDeviceAndStopsMixing) {
  tolva::test::TempDir dir("tolva-audio-device");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", dir.Path("device.raw").c_str(), 1);
  {
    World world;
    AudioOutputSettings settings;
    settings.sink = AudioOutputSettings::Sink::Device;
    settings.bufferFrames = 512;
    ASSERT_TRUE(world.audio().Open(settings));
    ASSERT_TRUE(StepWhileWaiting(world, [&] { return world.audio().framesMixed() > 0; }));
    world.audio().CloseForExit();
    EXPECT_FALSE(world.audio().isOpen());
    const int64_t mixed = world.audio().framesMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a few buffers' time
    EXPECT_EQ(world.audio().framesMixed(), mixed);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // still open, as the process's end would find it
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace engine
