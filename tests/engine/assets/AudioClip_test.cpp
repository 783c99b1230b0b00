/*
 * Checks decoding by encoding known samples with libsndfile and comparing the clip's format,
 * length and, for WAV, sample values; also covers rejected input and a clip built straight from
 * samples.
 */
#include "engine/assets/AudioClip.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/engine/assets/AssetFixtures.h"

namespace {

using engine::AudioClip;

TEST(AudioClip, DecodesWavFromMemory) {
  std::vector<float> wave(1000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
  std::string error;
  auto clip = AudioClip::Decode(tolva::test::MakeWav(1, 22050, wave), "click", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name(), "click");
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->samples(), 1000);
  EXPECT_NEAR(clip->length(), 1000.0 / 22050, 1e-6);
  // Rounding to 16 bits moves a sample by a few 1e-5 at most, which the 1e-4 tolerance allows for.
  for (size_t i = 0; i < wave.size(); i += 97) EXPECT_NEAR(clip->data()[i], wave[i], 1e-4) << i;
}

TEST(AudioClip, DecodesOggVorbisFromMemory) {
  SF_INFO probe{};
  probe.channels = 2;
  probe.samplerate = 44100;
  probe.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  // libsndfile can be built without Vorbis, so the test is skipped there, not failed.
  if (!sf_format_check(&probe)) GTEST_SKIP() << "this audio library has no Vorbis encoder";
  // Encode through a temporary file: the decoder under test only reads memory.
  const auto path = std::filesystem::temp_directory_path() / ("tolva-clip-" + std::to_string(::getpid()) + ".ogg");
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &probe);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  // 8820 interleaved floats are 4410 stereo frames, 0.1 s at 44100 Hz; the write call below counts
  // frames, not floats.
  std::vector<float> frames(2 * 4410, 0.25f);
  sf_writef_float(out, frames.data(), 4410);
  // Closing finishes the file, so it must come before the read.
  sf_close(out);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);

  std::string error;
  auto clip = AudioClip::Decode(ogg, "music", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_NEAR(clip->length(), 0.1f, 0.01f);
}

TEST(AudioClip, RefusesWhatIsNoSound) {
  const auto wav = tolva::test::MakeWav(1, 8000, std::vector<float>(64, 0.1f));
  // Twenty bytes end inside the WAV header, before any sample.
  std::vector<uint8_t> header(wav.begin(), wav.begin() + 20);
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  for (const std::vector<uint8_t>* bytes : {&header, &text}) {
    // A fresh string each time keeps an earlier message from satisfying the check.
    std::string error;
    EXPECT_FALSE(AudioClip::Decode(*bytes, "x", error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(AudioClip::Decode({}, "x", error));
  EXPECT_EQ(error, "no audio data");
}

TEST(AudioClip, ConstructedClipKeepsWholeFrames) {
  // Five values over two channels make two whole frames; the fifth is dropped, and 2 / 100 gives
  // 0.02 s.
  AudioClip clip("made", 2, 100, {1, 2, 3, 4, 5});
  EXPECT_EQ(clip.samples(), 2);
  EXPECT_EQ(clip.data().size(), 4u);
  EXPECT_FLOAT_EQ(clip.length(), 0.02f);
}

}  // namespace
