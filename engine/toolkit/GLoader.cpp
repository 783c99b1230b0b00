/*
 * Loads the texture a url names and draws it in the object's rectangle. set_url drops the old
 * content, then LoadContent chooses the route: a package url ends in the error state, any other
 * non-empty one goes to LoadExternal, which hands over to onExternalLoadSuccess or
 * onExternalLoadFailed. The use count follows texture_: AddUse when a texture is stored,
 * ReleaseUse by way of FreeExternal when it is cleared.
 */
#include "engine/toolkit/GLoader.h"

#include "engine/assets/Texture2D.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/resources/Resources.h"
#include "engine/toolkit/ToolkitCanvas.h"
#include "engine/toolkit/ToolkitConfig.h"

namespace engine {

void GLoader::set_url(std::string value) {
  // Setting the same url again does nothing, so it does not retry a failed load.
  if (value == url_) return;
  ClearContent();
  url_ = std::move(value);
  LoadContent();
}

void GLoader::LoadContent() {
  if (url_.empty() || IsDestroyed()) return;
  if (url_.starts_with(kPackageUrlPrefix)) {
    SetErrorState();  // packages hold no items yet
    return;
  }
  LoadExternal();
}

void GLoader::ClearContent() {
  errorSign_.clear();
  // texture_ is already null when FreeExternal runs, and the local Ref keeps the old texture alive
  // until that call returns.
  if (Ref<ToolkitTexture> old = std::exchange(texture_, nullptr); old.raw()) FreeExternal(old.raw());
}

void GLoader::SetErrorState() {
  if (showErrorSign) errorSign_ = ToolkitConfig::loaderErrorSign();
}

void GLoader::Draw(ToolkitCanvas& canvas) {
  Texture2D* texture = texture_ ? texture_->nativeTexture() : nullptr;
  if (!texture) return;
  Rect r = GlobalRect();
  // Without a size of its own the object takes the texture's: a 64x32 texture spans local (0, 0)
  // to (64, 32), converted corner by corner.
  if (r.width <= 0 || r.height <= 0) {
    const Vector2 corner = LocalToGlobal({0, 0});
    const Vector2 far = LocalToGlobal({static_cast<float>(texture->width()), static_cast<float>(texture->height())});
    r = {corner.x, corner.y, far.x - corner.x, far.y - corner.y};
  }
  canvas.Image(r, Ref<Texture2D>(texture));
}

void GLoader::LoadExternal() {
  Ref<Texture2D> tex = Resources::Load<Texture2D>(url_);
  if (tex) {
    onExternalLoadSuccess(MakeRef<ToolkitTexture>(tex));
  } else {
    onExternalLoadFailed();
  }
}

void GLoader::FreeExternal(ToolkitTexture* texture) {
  if (texture) texture->ReleaseUse();
}

void GLoader::onExternalLoadSuccess(Ref<ToolkitTexture> texture) {
  if (IsDestroyed() || !texture.raw()) return;
  ClearContent();
  texture->AddUse();
  texture_ = std::move(texture);
}

void GLoader::onExternalLoadFailed() {
  if (IsDestroyed()) return;
  SetErrorState();
}

void GLoader::OnObjectDestroy() {
  ClearContent();
  GObject::OnObjectDestroy();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GLoader>("engine", "GLoader")
      .Base<GObject>()
      .Constructor([] { return MakeRef<GLoader>(); })
      .Property("url", &GLoader::url, [](GLoader& l, const std::string& url) { l.set_url(url); })
      .Field("showErrorSign", &GLoader::showErrorSign)
      .Property("texture", &GLoader::texture)
      .Property("errorSign", &GLoader::errorSign);
}
