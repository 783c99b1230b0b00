/*
 * Static helpers that let scripts change an image's size, color, position and visibility in one
 * call. Each working helper first passes the image through LiveImage or ImageRect, then acts on
 * the image itself or hands its rectangle or game object to RectTransformEx or GameObjectEx. No
 * state is kept between calls. The description at the end lists each helper twice, once as a
 * method of ImageEx and once by name in the Extends list that offers it on images.
 */
#include "src/ui/ImageEx.h"

#include "engine/assets/Sprite.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/ui/GameObjectEx.h"
#include "src/ui/RectTransformEx.h"

using engine::Image;

namespace {
// A pointer can be non-null while its object is already destroyed; both cases become null here, so
// callers need a single test.
Image* LiveImage(Image* img) { return img && !img->IsDestroyed() ? img : nullptr; }
// Null for a missing image. The helpers that forward this result do not test it, so the
// RectTransformEx functions they call have to accept null.
engine::RectTransform* ImageRect(Image* img) { return LiveImage(img) ? img->rectTransform() : nullptr; }
}  // namespace

void ImageEx::ResetSize(Image* img) {
  engine::RectTransform* rect = ImageRect(img);
  if (!rect) return;
  engine::Sprite* sprite = img->sprite();
  if (!sprite) {
    engine::Debug::LogError("ImageEx.ResetSize: " + img->gameObject()->name() + " has no sprite");
    return;
  }
  const engine::Vector2 size = sprite->rect().size();
  const engine::Vector2 now = rect->rect().size();
  // Written only if a side differs, so an image that already fits is left untouched. A 64 x 32
  // sprite on a 100 x 100 image sets 64 x 32.
  if (now.x != size.x || now.y != size.y) rect->set_sizeDelta(size);
}

void ImageEx::SetImageColor(Image* img, float r, float g, float b, float a) {
  if (LiveImage(img)) img->set_color({r, g, b, a});
}
void ImageEx::SetColorA(Image* img, float a) {
  if (!LiveImage(img)) return;
  // The whole color is read and written back so that red, green and blue keep their values.
  engine::Color c = img->color();
  c.a = a;
  img->set_color(c);
}
void ImageEx::SetSize(Image* img, float x, float y) {
  if (auto* r = ImageRect(img)) r->set_sizeDelta({x, y});
}
void ImageEx::SetSizeX(Image* img, float x) { RectTransformEx::SetSizeX(ImageRect(img), x); }
void ImageEx::SetSizeY(Image* img, float y) { RectTransformEx::SetSizeY(ImageRect(img), y); }
// Returns what RectTransformEx::GetSizeX gives for the rectangle; sizeDelta is not read here.
float ImageEx::GetSizeDeltaX(Image* img) { return RectTransformEx::GetSizeX(ImageRect(img)); }
float ImageEx::GetSizeDeltaY(Image* img) { return RectTransformEx::GetSizeY(ImageRect(img)); }
void ImageEx::SetAnchoredPosition(Image* img, float x, float y) {
  RectTransformEx::SetAnchoredPosition(ImageRect(img), x, y);
}
void ImageEx::SetVisible(Image* img, bool visible) {
  // Works on the whole game object, whereas SetEnabled switches just the image component.
  if (LiveImage(img)) GameObjectEx::SetVisible(img->gameObject(), visible);
}
void ImageEx::SetParentVisible(Image* img, bool visible) {
  if (LiveImage(img)) GameObjectEx::SetParentVisible(img->gameObject(), visible);
}
void ImageEx::SetEnabled(Image* img, bool enabled, bool) {
  if (!LiveImage(img)) {
    engine::Debug::LogError("ImageEx.SetEnabled: the image is missing");
    return;
  }
  // Skips the setter when the state already matches, so repeated calls cost only the comparison.
  if (img->enabled() != enabled) img->set_enabled(enabled);
}
void ImageEx::LoadSprite(Image*, const std::string&) {}
void ImageEx::LoadAtlasSprite(Image*, const std::string&, const std::string&) {}
void ImageEx::SetGrayMaterial(Image*) {}

// Script description; scripts call these as methods of images.
TOLVA_REFLECT {
  using namespace engine;
  using I = ImageEx;
  ClassBuilder<ImageEx>("", "ImageEx")
      .Static()
      .Method("ResetSize", &I::ResetSize, {"img"})
      .Method("SetImageColor", &I::SetImageColor, {"img", "r", "g", "b", "a"})
      .Method("SetColorA", &I::SetColorA, {"img", "a"})
      .Method("SetSize", &I::SetSize, {"img", "x", "y"})
      .Method("SetSizeX", &I::SetSizeX, {"img", "x"})
      .Method("SetSizeY", &I::SetSizeY, {"img", "y"})
      .Method("GetSizeDeltaX", &I::GetSizeDeltaX, {"img"})
      .Method("GetSizeDeltaY", &I::GetSizeDeltaY, {"img"})
      .Method("SetAnchoredPosition", &I::SetAnchoredPosition, {"img", "x", "y"})
      .Method("SetVisible", &I::SetVisible, {"img", "visible"})
      .Method("SetParentVisible", &I::SetParentVisible, {"img", "visible"})
      .Method("SetEnabled", &I::SetEnabled, {"img", "enabled", Arg("force", false)})
      .Method("LoadSprite", &I::LoadSprite, {"img", "resPath"})
      .Method("LoadAtlasSprite", &I::LoadAtlasSprite, {"img", "resPath", "name"})
      .Method("SetGrayMaterial", &I::SetGrayMaterial, {"img"})
      .Extends<Image>({"ResetSize", "SetImageColor", "SetColorA", "SetSize", "SetSizeX", "SetSizeY", "GetSizeDeltaX",
                       "GetSizeDeltaY", "SetAnchoredPosition", "SetVisible", "SetParentVisible", "SetEnabled",
                       "LoadSprite", "LoadAtlasSprite", "SetGrayMaterial"});
}
