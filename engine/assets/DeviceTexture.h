#pragma once
// DeviceTexture: what a render device keeps for a texture or render target
// (its copy on the device). The texture owns it and drops it when the
// texture is destroyed, which frees the device's copy with the asset; the
// device frees what is left when it goes first.
namespace engine {

class DeviceTexture {
 public:
  virtual ~DeviceTexture() = default;
};

}  // namespace engine
