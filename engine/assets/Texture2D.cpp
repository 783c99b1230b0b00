#include "engine/assets/Texture2D.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

bool Decode(std::span<const uint8_t> png, DecodedImage& out, std::string& error) {
  if (png.empty()) {
    error = "no PNG data";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    error = Format("not a PNG file: {0}", image.message);
    png_image_free(&image);
    return false;
  }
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
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels = std::move(pixels);
  return true;
}

}  // namespace

Texture2D::Texture2D(int width, int height, std::string name) : Object(std::move(name)) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    Debug::LogError(Format("Texture2D: cannot create a {0}x{1} texture", width, height));
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

Ref<Texture2D> Texture2D::DecodePNG(std::span<const uint8_t> png, std::string name, std::string& error) {
  DecodedImage decoded;
  if (!Decode(png, decoded, error)) return {};
  Ref<Texture2D> texture = MakeRef<Texture2D>(0, 0, std::move(name));
  texture->width_ = decoded.width;
  texture->height_ = decoded.height;
  texture->pixels_ = std::move(decoded.pixels);
  return texture;
}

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
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  if (width_ == 0 || height_ == 0 || pixels_.size() != static_cast<size_t>(width_) * height_ * 4) return {};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  const auto stride = -static_cast<png_int_32>(width_ * 4);
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, pixels_.data(), stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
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
      .Property("width", &Texture2D::width)
      .Property("height", &Texture2D::height)
      .Method("LoadImage", [](Texture2D& t, const std::vector<uint8_t>& data) { return t.LoadImage(data); }, {"data"})
      .Method("EncodeToPNG", [](const Texture2D& t) { return t.EncodeToPNG(); });
  ClassBuilder<ImageConversionScope>("engine", "ImageConversion")
      .Static()
      .StaticMethod("LoadImage",
                    [](Texture2D* t, const std::vector<uint8_t>& data) { return t && t->LoadImage(data); },
                    {"tex", "data"})
      .StaticMethod("EncodeToPNG",
                    [](Texture2D* t) { return t ? t->EncodeToPNG() : std::vector<uint8_t>(); }, {"tex"});
}
