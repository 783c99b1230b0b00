#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/world/World.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

constexpr int kRate = 48000;
constexpr double kDt = 1.0 / 60;  // 800 output frames a frame
constexpr int kBlock = 800;

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
  float At(int64_t frame, int channel) const { return samples[static_cast<size_t>(frame * channels + channel)]; }
  // Sum of squares of one channel over [from, to).
  double Energy(int64_t from, int64_t to, int channel) const {
    double e = 0;
    for (int64_t f = std::max<int64_t>(from, 0); f < std::min(to, frames()); ++f) e += At(f, channel) * At(f, channel);
    return e;
  }
};

Wav ReadWav(const std::string& path) {
  Wav w;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return w;
  w.rate = info.samplerate;
  w.channels = info.channels;
  w.samples.resize(static_cast<size_t>(info.frames * info.channels));
  w.samples.resize(static_cast<size_t>(sf_readf_float(f, w.samples.data(), info.frames) * info.channels));
  sf_close(f);
  return w;
}

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ref<GameObject> ear = GameObject::Create("Listener");
    ear->AddComponent<AudioListener>();
    listener = ear.raw();
    wavPath = dir.Path("out.wav");
  }

  bool OpenFile() {
    AudioOutputSettings s;
    s.sink = AudioOutputSettings::Sink::File;
    s.sampleRate = kRate;
    s.filePath = wavPath;
    return world.audio().Open(s);
  }

  AudioSource* NewSource(Ref<AudioClip> clip, Vector3 at = Vector3()) {
    Ref<GameObject> go = GameObject::Create("speaker");
    go->transform()->set_position(at);
    AudioSource* s = go->AddComponent<AudioSource>();
    s->set_playOnAwake(false);
    s->set_clip(std::move(clip));
    return s;
  }

  // A clip at the output rate holding `value` throughout: it reaches the
  // output unchanged but for the gains.
  static Ref<AudioClip> Steady(float value, double seconds) {
    return MakeRef<AudioClip>("steady", 1, kRate, std::vector<float>(static_cast<size_t>(seconds * kRate), value));
  }

  Wav Finish() {
    world.audio().Close();
    return ReadWav(wavPath);
  }

  World world;
  tolva::test::TempDir dir{"tolva-audio"};
  tolva::test::LogCapture log;
  GameObject* listener = nullptr;
  std::string wavPath;
};

TEST_F(AudioMixerTest, TheSampleClickLandsInTheWavWhenItWasPlayed) {
  const std::string bytes =
      tolva::test::ReadFile(std::string(TOLVA_SOURCE_DIR) + "/content/sample/Assets/AssetsPackage/Sound/click.wav");
  std::string error;
  Ref<AudioClip> click = AudioClip::Decode(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "click", error);
  ASSERT_TRUE(click) << error;
  ASSERT_EQ(click->frequency(), 8000);
  // The click's own onset, end and energy, in its own samples.
  const std::vector<float>& pcm = click->data();
  int first = -1, last = -1;
  double clipEnergy = 0;
  for (int i = 0; i < static_cast<int>(pcm.size()); ++i) {
    clipEnergy += pcm[i] * pcm[i];
    if (std::fabs(pcm[i]) > 0.05f) {
      if (first < 0) first = i;
      last = i;
    }
  }
  ASSERT_GE(first, 0);

  ASSERT_TRUE(OpenFile());
  AudioSource* s = NewSource(click);
  world.StepFrames(10, kDt);
  s->Play();  // between frames 10 and 11: the 11th block starts with it
  world.StepFrames(20, kDt);
  EXPECT_FALSE(s->isPlaying());
  const Wav wav = Finish();
  ASSERT_EQ(wav.rate, kRate);
  ASSERT_EQ(wav.channels, 2);
  ASSERT_EQ(wav.frames(), 30 * kBlock);
  EXPECT_FALSE(std::filesystem::exists(wavPath + ".part"));

  const int64_t start = 10 * kBlock;
  const int64_t end = start + click->samples() * 6;  // 8 kHz to 48 kHz
  EXPECT_EQ(wav.Energy(0, start, 0), 0);
  int64_t onset = -1, offset = -1;
  for (int64_t f = 0; f < wav.frames(); ++f)
    if (std::fabs(wav.At(f, 0)) > 0.05f) {
      if (onset < 0) onset = f;
      offset = f;
    }
  // Within a millisecond of where the clip's samples put them.
  EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(start + first * 6), 48);
  EXPECT_NEAR(static_cast<double>(offset), static_cast<double>(start + last * 6), 48);
  // Six output samples per clip sample carry the clip's energy six times, all within its time.
  const double total = wav.Energy(0, wav.frames(), 0);
  EXPECT_NEAR(total / (6 * clipEnergy), 1.0, 0.05);
  EXPECT_GT(wav.Energy(start, end + 48, 0), 0.999 * total);
  // A flat sound is the same in both ears.
  EXPECT_DOUBLE_EQ(wav.Energy(0, wav.frames(), 1), total);
}

TEST_F(AudioMixerTest, APausedSourceWritesSilenceAndGoesOnFromWhereItWas) {
  // A rising ramp at the output rate: each output sample tells the position it came from.
  std::vector<float> ramp(kRate);
  for (int i = 0; i < kRate; ++i) ramp[i] = static_cast<float>(i) / kRate;
  ASSERT_TRUE(OpenFile());
  AudioSource* s = NewSource(MakeRef<AudioClip>("ramp", 1, kRate, std::move(ramp)));
  s->Play();
  world.StepFrames(5, kDt);
  s->Pause();
  world.StepFrames(5, kDt);
  s->UnPause();
  world.StepFrames(5, kDt);
  const Wav wav = Finish();
  ASSERT_EQ(wav.frames(), 15 * kBlock);
  const float step = 1.0f / kRate;
  EXPECT_NEAR(wav.At(5 * kBlock - 1, 0), (5 * kBlock - 1) * step, 1e-4);
  EXPECT_EQ(wav.Energy(5 * kBlock, 10 * kBlock, 0), 0);
  EXPECT_EQ(wav.Energy(5 * kBlock, 10 * kBlock, 1), 0);
  // Resumed at the held position, not at where the time of the pause would have taken it.
  EXPECT_NEAR(wav.At(10 * kBlock, 0), (5 * kBlock) * step, 1e-4);
  EXPECT_NEAR(wav.At(15 * kBlock - 1, 1), (10 * kBlock - 1) * step, 1e-4);
}

TEST_F(AudioMixerTest, LinearFalloffAndPanFromTheListener) {
  struct Case {
    Vector3 at;
    float spatialBlend;
    float left, right;
  };
  // Steady 0.5; linear from 1 to 11: at 6 (half way) half as loud.
  const Case cases[] = {
      {Vector3(0, 0, 6), 1, 0.25f, 0.25f},    // ahead at half distance
      {Vector3(0, 0, 0.5f), 1, 0.5f, 0.5f},   // inside the minimum distance
      {Vector3(6, 0, 0), 1, 0.0f, 0.25f},     // to the right: right ear only
      {Vector3(-6, 0, 0), 1, 0.25f, 0.0f},    // to the left
      {Vector3(6, 0, 0), 0.5f, 0.1875f, 0.375f},  // half positional: 0.5 * 0.75, panned half way
      {Vector3(6, 0, 0), 0, 0.5f, 0.5f},      // flat
      {Vector3(0, 0, 12), 1, 0.0f, 0.0f},     // past the maximum
  };
  ASSERT_TRUE(OpenFile());
  std::vector<AudioSource*> sources;
  for (const Case& c : cases) {
    AudioSource* s = NewSource(Steady(0.5f, 1), c.at);
    s->set_spatialBlend(c.spatialBlend);
    s->set_rolloffMode(AudioRolloffMode::Linear);
    s->set_minDistance(1);
    s->set_maxDistance(11);
    sources.push_back(s);
  }
  // One at a time, each for one frame.
  for (AudioSource* s : sources) {
    s->Play();
    world.Step(kDt);
    s->Stop();
  }
  // The listener turned half round: right is left now.
  listener->transform()->set_eulerAngles(Vector3(0, 180, 0));
  sources[2]->Play();
  world.Step(kDt);
  sources[2]->Stop();
  // Without a listener nothing is heard.
  Object::DestroyImmediate(listener);
  sources[0]->Play();
  world.Step(kDt);
  const Wav wav = Finish();
  ASSERT_EQ(wav.frames(), static_cast<int64_t>(std::size(cases) + 2) * kBlock);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const int64_t mid = static_cast<int64_t>(i) * kBlock + kBlock / 2;
    EXPECT_NEAR(wav.At(mid, 0), cases[i].left, 1e-4);
    EXPECT_NEAR(wav.At(mid, 1), cases[i].right, 1e-4);
  }
  const int64_t turned = static_cast<int64_t>(std::size(cases)) * kBlock + kBlock / 2;
  EXPECT_NEAR(wav.At(turned, 0), 0.25f, 1e-4);
  EXPECT_NEAR(wav.At(turned, 1), 0.0f, 1e-4);
  EXPECT_EQ(wav.Energy(turned + kBlock / 2, wav.frames(), 0), 0);
}

TEST_F(AudioMixerTest, StopLoopAndDestroyEndTheVoiceInTheirFrame) {
  ASSERT_TRUE(OpenFile());
  AudioSource* looped = NewSource(Steady(0.25f, 0.01));  // 480 frames, looping over blocks of 800
  looped->set_loop(true);
  AudioSource* other = NewSource(Steady(0.5f, 10));
  looped->Play();
  other->Play();
  world.StepFrames(3, kDt);
  EXPECT_EQ(world.audio().activeVoices(), 2);
  looped->Stop();
  Object::Destroy(other->gameObject());
  world.Step(kDt);
  EXPECT_EQ(world.audio().activeVoices(), 0);
  const Wav wav = Finish();
  ASSERT_EQ(wav.frames(), 4 * kBlock);
  for (int64_t f : {int64_t{0}, int64_t{479}, int64_t{480}, int64_t{3 * kBlock - 1}})
    EXPECT_NEAR(wav.At(f, 0), 0.75f, 1e-4) << f;
  EXPECT_EQ(wav.Energy(3 * kBlock, 4 * kBlock, 0), 0);
}

TEST_F(AudioMixerTest, AFileThatCantBeWrittenIsRefusedWithALineAndClosedOutputsMixNothing) {
  AudioOutputSettings s;
  s.sink = AudioOutputSettings::Sink::File;
  s.filePath = dir.Path("no/such/folder/out.wav");
  EXPECT_FALSE(world.audio().Open(s));
  EXPECT_FALSE(world.audio().isOpen());
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("can't write"), std::string::npos) << log.Errors()[0];
  s.filePath.clear();
  EXPECT_FALSE(world.audio().Open(s));
  s.sink = AudioOutputSettings::Sink::Null;
  s.sampleRate = 0;
  EXPECT_FALSE(world.audio().Open(s));

  AudioSource* src = NewSource(Steady(0.5f, 1));
  src->Play();
  world.StepFrames(2, kDt);
  EXPECT_EQ(world.audio().framesMixed(), 0);
  s.sampleRate = kRate;
  ASSERT_TRUE(world.audio().Open(s));
  world.StepFrames(2, kDt);
  EXPECT_EQ(world.audio().framesMixed(), 2 * kBlock);
  EXPECT_EQ(world.audio().activeVoices(), 1);
  // The source's clock goes on as before: the mixer only listens.
  EXPECT_NEAR(src->time(), 4 * kDt, 1e-6);
}

}  // namespace
}  // namespace engine
