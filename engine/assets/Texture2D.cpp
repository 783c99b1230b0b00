/*
 * Stores a picture as four bytes per pixel in RGBA order, bottom row first, whatever format is
 * set, and moves it to and from PNG data, the render target and single colours. The format takes
 * effect through Quantize, which rewrites stored bytes to values that format could hold, so code
 * that writes pixels has to call it for the range it touched. Changes to an existing texture's
 * pixels also raise version_. PNG input passes through one Decode function that checks size limits
 * before allocating.
 */
#include "engine/assets/Texture2D.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Fills out only on success, so callers keep their old picture when it fails.
bool Decode(std::span<const uint8_t> png, DecodedImage& out, std::string& error) {
  if (png.empty()) {
    error = "no PNG data";
    return false;
  }
  png_image image;
  // libpng's simplified interface requires a zeroed structure with the version set before the
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    error = Format("not a PNG file: {0}", image.message);
    png_image_free(&image);
    return false;
  }
  // Only the header has been read so far, so an oversized picture is refused before memory is
  // reserved for it. The product is taken in 64 bits so that it can't wrap.
  if (image.width == 0 || image.height == 0 || image.width > Texture2D::kMaxSide ||
      image.height > Texture2D::kMaxSide ||
      static_cast<uint64_t>(image.width) * image.height > Texture2D::kMaxPixels) {
    error = Format("PNG of {0}x{1} pixels is larger than a texture may be", image.width, image.height);
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> pixels(rowBytes * image.height);
  // A negative row stride makes libpng write the top row last: bottom-up order.
  const auto stride = -static_cast<png_int_32>(rowBytes / PNG_IMAGE_PIXEL_COMPONENT_SIZE(image.format));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr)) {
    error = Format("damaged PNG file: {0}", image.message);
    png_image_free(&image);
    return false;
  }
  // There is no png_image_free on this path because png_image_finish_read has already released
  // libpng's data.
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels = std::move(pixels);
  return true;
}

}  // namespace

Texture2D::Texture2D(int width, int height, std::string name) : Object(std::move(name)) {
  // A constructor can't return a failure, so a bad size is logged and the texture is left without
  // pixels.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    Debug::LogError(Format("Texture2D: cannot create a {0}x{1} texture", width, height));
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

// The delegated constructor fills the pixels with zeros, which is transparent black; the Quantize
// call then makes that opaque black for RGB24 and RGB565.
Texture2D::Texture2D(int width, int height, TextureFormat format, std::string name)
    : Texture2D(width, height, std::move(name)) {
  format_ = format;
  Quantize(0, pixels_.size() / 4);
}

// Both arguments count pixels, not bytes. Running it again on the same range changes nothing.
void Texture2D::Quantize(size_t first, size_t count) {
  const bool fourBits = format_ == TextureFormat::RGBA4444 || format_ == TextureFormat::ARGB4444;
  const bool opaque = format_ == TextureFormat::RGB24 || format_ == TextureFormat::RGB565;
  if (!fourBits && !opaque) return;
  uint8_t* p = pixels_.data() + first * 4;
  for (size_t i = 0; i < count * 4; i += 4) {
    // Four bits hold 16 levels, which are the multiples of 17 in a byte. Adding 8 rounds to the
    // nearest: 100 becomes 108 / 17 = 6, stored as 102, while 8 becomes 0 and 9 becomes 17.
    if (fourBits)
      for (int c = 0; c < 4; ++c) p[i + c] = static_cast<uint8_t>((p[i + c] + 8) / 17 * 17);
    if (opaque) p[i + 3] = 255;
  }
}

// Copies part of the current render target into this texture at (destX, destY). The world's
// PixelReadback service supplies the target's size and its pixels through two callbacks, and both
// must be set. A rectangle that is partly outside is cut down and logged rather than refused.
bool Texture2D::ReadPixels(Rect source, int destX, int destY) {
  World* world = World::Current();
  PixelReadback* readback = world ? &world->Service<PixelReadback>() : nullptr;
  int targetWidth = 0, targetHeight = 0;
  if (!readback || !readback->targetSize || !readback->read || !readback->targetSize(targetWidth, targetHeight)) {
    Debug::LogError(Format("Texture2D.ReadPixels {0}: nothing has been drawn to read", name()));
    return false;
  }
  if (!std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.width) ||
      !std::isfinite(source.height)) {
    Debug::LogError(Format("Texture2D.ReadPixels {0}: the rectangle is not finite", name()));
    return false;
  }
  // Whole pixels; clamped before the casts so huge values stay defined.
  auto whole = [](float v) { return static_cast<int>(std::clamp(std::round(v), -1e8f, 1e8f)); };
  int x = whole(source.x), y = whole(source.y), w = whole(source.width), h = whole(source.height);
  // Clip against the target, then against this texture at the destination.
  int x0 = std::max({x, 0, x - destX}), y0 = std::max({y, 0, y - destY});
  int x1 = std::min({x + w, targetWidth, x + (width_ - destX)}), y1 = std::min({y + h, targetHeight, y + (height_ - destY)});
  if (x0 != x || y0 != y || x1 != x + w || y1 != y + h)
    Debug::LogError(Format("Texture2D.ReadPixels {0}: ({1}, {2}, {3}, {4}) at ({5}, {6}) leaves the {7}x{8} target "
                           "or the {9}x{10} texture; reading the part inside",
                           name(), x, y, w, h, destX, destY, targetWidth, targetHeight, width_, height_));
  // No overlap counts as success: neither the pixels nor version_ change.
  if (x1 <= x0 || y1 <= y0) return true;
  std::vector<uint8_t> rows;
  // The size test keeps the row copies below inside the returned buffer. The callback has to give
  // tightly packed rows of four bytes per pixel, starting with row y0.
  if (!readback->read(x0, y0, x1 - x0, y1 - y0, rows) ||
      rows.size() != static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4) {
    Debug::LogError(Format("Texture2D.ReadPixels {0}: the render target could not be read", name()));
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(x1 - x0) * 4;
  for (int row = 0; row < y1 - y0; ++row) {
    // The destination moves by as much as clipping cut from the left and bottom. In the example
    // above, ten columns were cut, so row 2 with destY 0 starts at pixel 2 * 64 + 10 = 138.
    const size_t firstPixel = static_cast<size_t>(destY + (y0 - y) + row) * width_ + static_cast<size_t>(destX + (x0 - x));
    std::memcpy(&pixels_[firstPixel * 4], &rows[static_cast<size_t>(row) * rowBytes], rowBytes);
    Quantize(firstPixel, static_cast<size_t>(x1 - x0));
  }
  ++version_;
  return true;
}

Ref<Texture2D> Texture2D::DecodePNG(std::span<const uint8_t> png, std::string name, std::string& error) {
  DecodedImage decoded;
  if (!Decode(png, decoded, error)) return {};
  // Created as 0 x 0 so that the constructor doesn't allocate pixels that the decoded ones would
  // replace at once.
  Ref<Texture2D> texture = MakeRef<Texture2D>(0, 0, std::move(name));
  texture->width_ = decoded.width;
  texture->height_ = decoded.height;
  texture->pixels_ = std::move(decoded.pixels);
  return texture;
}

// Replaces size and pixels in place, so existing holders of this texture see the new picture. The
// PNG decides the size, but format_ stays, which is why the pixels are quantized again. On failure
// the old picture remains.
bool Texture2D::LoadImage(std::span<const uint8_t> png) {
  DecodedImage decoded;
  std::string error;
  if (!Decode(png, decoded, error)) {
    Debug::LogError(Format("Texture2D.LoadImage {0}: {1}", name(), error));
    return false;
  }
  width_ = decoded.width;
  height_ = decoded.height;
  pixels_ = std::move(decoded.pixels);
  Quantize(0, pixels_.size() / 4);
  ++version_;
  return true;
}

// Returns an empty vector for a texture without pixels or when libpng fails.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  if (width_ == 0 || height_ == 0 || pixels_.size() != static_cast<size_t>(width_) * height_ * 4) return {};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  // The negative stride undoes the bottom-up storage, so the file has its top row first as PNG
  // requires. It counts components: a width of 3 gives -12.
  const auto stride = -static_cast<png_int_32>(width_ * 4);
  png_alloc_size_t size = 0;
  // The first pass only measures the output so that the buffer can be sized. This libpng macro
  // takes the variables themselves, hence no address signs, unlike the call below.
  if (!png_image_write_get_memory_size(image, size, 0, pixels_.data(), stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  // The second call stores the number of bytes really written in size, so the buffer is cut to
  // that.
  out.resize(size);
  return out;
}

namespace {
// Rounds to the nearest byte, so 0.5 becomes 127.5 and then 128; values outside 0 to 1 are clamped
// first, which keeps the cast in range.
uint8_t ToByte(float channel) {
  if (!(channel > 0)) return 0;  // also NaN
  if (channel >= 1) return 255;
  return static_cast<uint8_t>(std::lround(channel * 255.0f));
}
Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

// Positions outside the texture read the nearest edge pixel. GetPixelBilinear depends on this, as
// it asks for columns and rows just past the borders.
Color Texture2D::GetPixel(int x, int y) const {
  if (width_ <= 0 || height_ <= 0) return Color::clear();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color color) {
  // Unlike GetPixel, a position outside is ignored, because clamping would paint over the edge
  // pixels.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
  // What is read back may differ from what was set: in RGBA4444 a channel of 0.5 is stored as 128,
  // snapped to 136 and read as about 0.533.
  Quantize(static_cast<size_t>(y) * width_ + x, 1);
  ++version_;
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (width_ <= 0 || height_ <= 0) return Color::clear();
  // Pixel centres sit at half-pixel offsets; clamping first keeps the int casts defined.
  auto axis = [](float t, int size, int& i0, float& frac) {
    // On a width of 4, u 0.5 gives 1.5, an even mix of pixels 1 and 2. At u 0 it gives -0.5, so i0
    // is -1 and both neighbours clamp to pixel 0. A coordinate that isn't finite is taken as
    // position 0.
    float p = std::isfinite(t) ? std::clamp(t * size - 0.5f, -1.0f, static_cast<float>(size)) : 0.0f;
    float f = std::floor(p);
    i0 = static_cast<int>(f);
    frac = p - f;
  };
  int x0, y0;
  float fx, fy;
  axis(u, width_, x0, fx);
  axis(v, height_, y0, fy);
  Color bottom = Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), fx);
  Color top = Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), fx);
  return Lerp(bottom, top, fy);
}

// Colour (x, y) sits at index y * width + x, bottom row first; on a width of 4, (1, 2) is entry 9.
// SetPixels expects the same order.
std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  out.reserve(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(GetPixel(x, y));
  return out;
}

bool Texture2D::SetPixels(const std::vector<Color>& colors) {
  // The count must match exactly; otherwise nothing is written.
  if (colors.size() != static_cast<size_t>(width_) * height_) {
    Debug::LogError(Format("Texture2D.SetPixels {0}: {1} colours for {2}x{3} pixels", name(), colors.size(), width_,
                           height_));
    return false;
  }
  // Going through SetPixel applies the same clamping and quantizing as single writes, and raises
  // version_ once for each pixel rather than once for the call.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, colors[static_cast<size_t>(y) * width_ + x]);
  return true;
}

}  // namespace engine

namespace {
// Names the static class of image-encoding helpers scripts call.
struct ImageConversionScope {};
}  // namespace

// Script description. LoadImage and EncodeToPNG are also reachable as the
// image-encoding helpers that take the texture first.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Texture2D>("engine", "Texture2D")
      .Base<Object>()
      .Constructor([](int width, int height) { return MakeRef<Texture2D>(width, height); }, {"width", "height"})
      .Constructor([](int width, int height, TextureFormat format,
                      bool) { return MakeRef<Texture2D>(width, height, format); },
                   {"width", "height", "textureFormat", Arg("mipChain", true)})
      .Property("width", &Texture2D::width)
      .Property("height", &Texture2D::height)
      .Property("format", &Texture2D::format)
      .Method("ReadPixels", [](Texture2D& t, Rect source, int destX, int destY, bool) { t.ReadPixels(source, destX, destY); },
              {"source", "destX", "destY", Arg("recalculateMipMaps", true)})
      .Method("LoadImage", [](Texture2D& t, const std::vector<uint8_t>& data) { return t.LoadImage(data); }, {"data"})
      .Method("EncodeToPNG", [](const Texture2D& t) { return t.EncodeToPNG(); })
      .Method("GetPixel", &Texture2D::GetPixel, {"x", "y"})
      .Method("SetPixel", &Texture2D::SetPixel, {"x", "y", "color"})
      .Method("GetPixelBilinear", &Texture2D::GetPixelBilinear, {"u", "v"})
      .Method("GetPixels", &Texture2D::GetPixels)
      .Method("SetPixels", [](Texture2D& t, const std::vector<Color>& colors) { t.SetPixels(colors); }, {"colors"})
      .Method("Apply", [](Texture2D& t, bool, bool) { t.Apply(); }, {Arg("updateMipmaps", true), Arg("makeNoLongerReadable", false)});
  EnumBuilder<TextureFormat>("engine", "TextureFormat")
      .Member("Alpha8", TextureFormat::Alpha8)
      .Member("ARGB4444", TextureFormat::ARGB4444)
      .Member("RGB24", TextureFormat::RGB24)
      .Member("RGBA32", TextureFormat::RGBA32)
      .Member("ARGB32", TextureFormat::ARGB32)
      .Member("RGB565", TextureFormat::RGB565)
      .Member("RGBA4444", TextureFormat::RGBA4444);
  ClassBuilder<ImageConversionScope>("engine", "ImageConversion")
      .Static()
      .StaticMethod("LoadImage",
                    [](Texture2D* t, const std::vector<uint8_t>& data) { return t && t->LoadImage(data); },
                    {"tex", "data"})
      .StaticMethod("EncodeToPNG",
                    [](Texture2D* t) { return t ? t->EncodeToPNG() : std::vector<uint8_t>(); }, {"tex"});
}
