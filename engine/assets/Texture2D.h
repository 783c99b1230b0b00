#pragma once
// Texture2D: an image of RGBA8 pixels held in memory.
//
// Pixel order: rows from the bottom row up (y grows upwards, as sprite
// rectangles and the renderer count), each row left to right, 4 bytes per
// pixel (r, g, b, a, straight alpha). Pixel (x, y) starts at byte
// (y * width + x) * 4. PNG files store the top row first; decoding and
// encoding flip between the two.
//
// Ownership: the engine owns the object; holders keep a Ref. The pixels are
// the texture's own, so it outlives the bundle it came from.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Object.h"

namespace engine {

class Texture2D : public Object {
 public:
  // Decoding refuses larger images, so a forged PNG header can't make the
  // decoder allocate gigabytes.
  static constexpr int kMaxSide = 16384;
  static constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

  // A transparent black image. A size that is negative, or larger than a
  // decoded image may be, gives an empty (0x0) texture and one error line.
  Texture2D(int width, int height, std::string name = {});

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
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::vector<uint8_t>& pixels() { return pixels_; }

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
  // Kept for scripts: pixels are used straight from memory, so there is
  // nothing to upload.
  void Apply() {}

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
