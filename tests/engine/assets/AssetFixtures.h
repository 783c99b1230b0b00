#pragma once
// Small in-memory asset files for the bundle and asset tests, written with
// the same libraries the decoders use (not with the engine's own encoder).
#include <png.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolva::test {

// A PNG of `width` x `height` RGBA pixels given top row first, as PNG stores them.
inline std::vector<uint8_t> MakePng(int width, int height, const std::vector<uint8_t>& topDownRgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, topDownRgba.data(), 0, nullptr))
    throw std::runtime_error("png size");
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, topDownRgba.data(), 0, nullptr))
    throw std::runtime_error("png write");
  out.resize(size);
  return out;
}

// 2x2: top row red, green; bottom row blue, half-transparent white.
inline std::vector<uint8_t> TinyPngTopDown() {
  return {255, 0, 0, 255, 0, 255, 0, 255,   // top row
          0, 0, 255, 255, 255, 255, 255, 128};  // bottom row
}
inline std::vector<uint8_t> TinyPng() { return MakePng(2, 2, TinyPngTopDown()); }

// A 16-bit PCM WAV file of interleaved samples.
inline std::vector<uint8_t> MakeWav(int channels, int frequency, const std::vector<float>& samples) {
  struct Buffer {
    std::vector<uint8_t> bytes;
    sf_count_t pos = 0;
  } buf;
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* u) { return static_cast<sf_count_t>(static_cast<Buffer*>(u)->bytes.size()); };
  io.seek = [](sf_count_t off, int whence, void* u) {
    auto* b = static_cast<Buffer*>(u);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b->pos : static_cast<sf_count_t>(b->bytes.size());
    b->pos = base + off;
    return b->pos;
  };
  io.read = [](void* ptr, sf_count_t n, void* u) {
    auto* b = static_cast<Buffer*>(u);
    const sf_count_t avail = static_cast<sf_count_t>(b->bytes.size()) - b->pos;
    const sf_count_t k = n < avail ? n : (avail > 0 ? avail : 0);
    std::memcpy(ptr, b->bytes.data() + b->pos, static_cast<size_t>(k));
    b->pos += k;
    return k;
  };
  io.write = [](const void* ptr, sf_count_t n, void* u) {
    auto* b = static_cast<Buffer*>(u);
    if (b->bytes.size() < static_cast<size_t>(b->pos + n)) b->bytes.resize(static_cast<size_t>(b->pos + n));
    std::memcpy(b->bytes.data() + b->pos, ptr, static_cast<size_t>(n));
    b->pos += n;
    return n;
  };
  io.tell = [](void* u) { return static_cast<Buffer*>(u)->pos; };
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = frequency;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &buf);
  if (!sf) throw std::runtime_error(sf_strerror(nullptr));
  sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(sf);
  return buf.bytes;
}

}  // namespace tolva::test
