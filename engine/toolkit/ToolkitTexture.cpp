/*
 * Keeps the use count and the texture reference in step: the count starts at zero, and the step
 * from one to zero clears the reference, after which both sizes read 0.
 */
#include "engine/toolkit/ToolkitTexture.h"

#include "engine/reflect/ClassBuilder.h"

namespace engine {

// The base class is initialised before texture_, so the name is read before the parameter is moved
// from.
ToolkitTexture::ToolkitTexture(Ref<Texture2D> texture)
    : Object(texture ? texture->name() : std::string()), texture_(std::move(texture)) {}

int ToolkitTexture::width() const { return texture_ ? texture_->width() : 0; }
int ToolkitTexture::height() const { return texture_ ? texture_->height() : 0; }

int ToolkitTexture::ReleaseUse() {
  if (uses_ <= 0) return 0;
  // A later AddUse raises the count again but does not bring the texture back.
  if (--uses_ == 0) texture_ = nullptr;
  return uses_;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ToolkitTexture>("engine", "ToolkitTexture")
      .Base<Object>()
      .Property("nativeTexture", &ToolkitTexture::nativeTexture)
      .Property("width", &ToolkitTexture::width)
      .Property("height", &ToolkitTexture::height)
      .Property("useCount", &ToolkitTexture::useCount)
      .Method("AddUse", &ToolkitTexture::AddUse)
      .Method("ReleaseUse", [](ToolkitTexture& t) { t.ReleaseUse(); });
}
