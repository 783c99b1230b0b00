#pragma once
// RenderTexture: an image on the render device that cameras draw into
// (Camera::targetTexture) and Texture2D::ReadPixels reads back while it is
// the active target (RenderTexture::active). Its pixels exist only on the
// device: they are made on first use (or Create) and lost on Release or when
// the texture is destroyed.
//
// `active` belongs to the current world; a destroyed active texture reads as
// none (the screen).
//
// Ownership: the engine owns the object; cameras and scripts keep Refs.
#include <memory>
#include <string>

#include "engine/assets/DeviceTexture.h"
#include "engine/core/Object.h"

namespace engine {

class RenderTexture : public Object {
 public:
  // A size below one pixel or above Texture2D::kMaxSide is clamped into that
  // range with one error line.
  RenderTexture(int width, int height, int depth = 0, std::string name = {});

  int width() const { return width_; }
  int height() const { return height_; }
  int depth() const { return depth_; }

  // Marks the texture as wanted on the device (it is made at its first use).
  bool Create();
  // Frees the device's copy; the next use starts from a clear image.
  void Release() {
    device_.reset();
    created_ = false;
  }
  bool IsCreated() const { return created_ || device_ != nullptr; }

  static RenderTexture* active();
  static void set_active(RenderTexture* rt);
  static Ref<RenderTexture> GetTemporary(int width, int height, int depth = 0);
  static void ReleaseTemporary(RenderTexture* rt);

  DeviceTexture* deviceTexture() const { return device_.get(); }
  void SetDeviceTexture(std::unique_ptr<DeviceTexture> copy) const { device_ = std::move(copy); }

 protected:
  void OnObjectDestroy() override { device_.reset(); }

 private:
  int width_;
  int height_;
  int depth_;
  bool created_ = false;
  mutable std::unique_ptr<DeviceTexture> device_;
};

}  // namespace engine
