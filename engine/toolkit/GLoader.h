#pragma once
// GLoader: a UI toolkit object that shows the image named by its `url`.
//
// A package URL ("ui://Package/Item") names an item of a registered package;
// packages carry no items yet, so such a URL shows the error state. Any other
// URL is an external image: the loader calls LoadExternal, which must end,
// now or later, with onExternalLoadSuccess(texture) or onExternalLoadFailed().
// The base class looks the URL up among the built-in resources as a texture;
// subclasses load from elsewhere (the factory picks the class, see
// ToolkitObjectFactory).
//
// Content: a texture delivered by LoadExternal is held with one use (see
// ToolkitTexture) until the URL changes or the loader is disposed, when it is given
// back through FreeExternal. Changing the URL to the one shown does nothing.
//
// Error state: after a failure, with `showErrorSign` set, the loader shows
// the sign ToolkitConfig::loaderErrorSign names (errorSign() gives it; empty when
// none is shown). Setting a URL clears it.
//
// Ownership: as GObject. Disposing gives the texture back.
#include <string>

#include "engine/core/Ref.h"
#include "engine/toolkit/GObject.h"
#include "engine/toolkit/ToolkitTexture.h"

namespace engine {

class GLoader : public GObject {
 public:
  static constexpr std::string_view kPackageUrlPrefix = "ui://";

  GLoader() = default;

  const std::string& url() const { return url_; }
  void set_url(std::string value);

  // Show the error sign when loading fails.
  bool showErrorSign = false;

  // The texture shown, or null.
  ToolkitTexture* texture() const { return texture_.get(); }
  // The error sign shown, or empty.
  const std::string& errorSign() const { return errorSign_; }

  // The texture over the loader's rectangle (the texture's own size while
  // the loader has none).
  void Draw(ToolkitCanvas& canvas) override;

 protected:
  virtual void LoadExternal();
  // Gives back a texture LoadExternal delivered; the base releases one use.
  virtual void FreeExternal(ToolkitTexture* texture);
  // Ignored once the loader is disposed (the texture is not taken).
  void onExternalLoadSuccess(Ref<ToolkitTexture> texture);
  void onExternalLoadFailed();

  void OnObjectDestroy() override;

 private:
  void LoadContent();
  void ClearContent();
  void SetErrorState();

  std::string url_;
  Ref<ToolkitTexture> texture_;
  std::string errorSign_;
};

}  // namespace engine
