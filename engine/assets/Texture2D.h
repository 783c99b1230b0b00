#pragma once
// Texture2D: an image of RGBA8 pixels held in memory.
//
// Pixel order: rows from the bottom row up (y grows upwards, as sprite
// rectangles and the renderer count), each row left to right, 4 bytes per
// pixel (r, g, b, a, straight alpha). Pixel (x, y) starts at byte
// (y * width + x) * 4. PNG files store the top row first; decoding and
// encoding flip between the two.
//
// Pixels live in memory in every format; `format` only says how finely
// they are kept: a 4-bit format rounds each channel to 16 levels and a
// format without alpha keeps alpha at 1 whenever pixels are written.
//
// A render device keeps its own copy of the pixels (deviceTexture), made on
// first draw, refreshed when `version` moves (every write bumps it) and
// dropped when the texture is destroyed.
//
// Ownership: the engine owns the object; holders keep a Ref. The pixels are
// the texture's own, so it outlives the bundle it came from.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/DeviceTexture.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Rect.h"

namespace engine {

// Pixel formats scripts name when they create a texture (values as scripts know them).
enum class TextureFormat { Alpha8 = 1, ARGB4444 = 2, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7, RGBA4444 = 13 };

// How ReadPixels reaches what was drawn: the render module of a world fills
// this in. `targetSize` gives the size of the active render target (or the
// screen); `read` copies a rectangle of it (bottom-left origin, inside the
// target) as RGBA8 rows from the bottom up. A world that never drew has none.
struct PixelReadback {
  std::function<bool(int& width, int& height)> targetSize;
  std::function<bool(int x, int y, int width, int height, std::vector<uint8_t>& out)> read;
};

class Texture2D : public Object {
 public:
  // Decoding refuses larger images, so a forged PNG header can't make the
  // decoder allocate gigabytes.
  static constexpr int kMaxSide = 16384;
  static constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

  // A transparent black image. A size that is negative, or larger than a
  // decoded image may be, gives an empty (0x0) texture and one error line.
  Texture2D(int width, int height, std::string name = {});
  Texture2D(int width, int height, TextureFormat format, std::string name = {});

  // A texture from the bytes of a PNG file; empty, with `error` set to the
  // reason, if they are not a PNG this decoder accepts.
  static Ref<Texture2D> DecodePNG(std::span<const uint8_t> png, std::string name, std::string& error);

  // Replaces size and pixels with the decoded PNG; on failure logs one error
  // line, leaves the texture as it was and returns false.
  bool LoadImage(std::span<const uint8_t> png);
  // The image as PNG file bytes (RGBA, 8 bits per channel); empty for a
  // texture without pixels or if encoding fails.
  std::vector<uint8_t> EncodeToPNG() const;

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Writable pixels; taking them counts as a change (see version).
  std::vector<uint8_t>& pixels() {
    ++version_;
    return pixels_;
  }

  // Pixels as colours, in the pixel order above. Reads outside the image
  // take the nearest edge pixel (clear for an empty texture); writes outside
  // it are ignored; channels are clamped to 0..1.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  // The bilinear blend at normalised (u, v): (0, 0) is the bottom-left corner
  // of the image, (1, 1) the top-right; beyond the edge pixels' centres the
  // edge is held (no wrapping to the other side).
  Color GetPixelBilinear(float u, float v) const;
  std::vector<Color> GetPixels() const;
  // False, with one error line and the texture unchanged, unless there is
  // exactly one colour per pixel.
  bool SetPixels(const std::vector<Color>& colors);
  // Writes are seen by the next draw anyway; Apply also marks the pixels
  // changed for code that wrote through a stale reference.
  void Apply() { ++version_; }

  // Copies `source` (pixels of the active render target, or of the screen
  // without one; bottom-left origin) into this texture at (destX, destY).
  // The part outside the target or this texture is left out with one error
  // line; false, with one error line, if nothing was drawn to read.
  bool ReadPixels(Rect source, int destX, int destY);

  uint64_t version() const { return version_; }
  DeviceTexture* deviceTexture() const { return device_.get(); }
  void SetDeviceTexture(std::unique_ptr<DeviceTexture> copy) const { device_ = std::move(copy); }

 protected:
  void OnObjectDestroy() override { device_.reset(); }

 private:
  // Rounds pixels [first, first + count) to what the format keeps.
  void Quantize(size_t first, size_t count);

  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
  mutable std::unique_ptr<DeviceTexture> device_;
};

}  // namespace engine
