/*
 * Turns a sprite and the fill settings into a single textured quad. The setters store a value and
 * mark the graphic dirty; OnPopulateMesh then works out the rectangle and the texture area
 * together, first fitting the aspect and then cutting the fill. The override sprite, when set,
 * takes the place of the sprite for the texture, the mesh and the native size alike.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::set_sprite(Sprite* s) {
  if (sprite_.get() == s) return;
  sprite_ = s;
  SetAllDirty();
}

void Image::set_overrideSprite(Sprite* s) {
  overrideSprite_ = s;
  SetAllDirty();
}

void Image::set_type(Type t) {
  type_ = t;
  SetVerticesDirty();
}

void Image::set_preserveAspect(bool v) {
  preserveAspect_ = v;
  SetVerticesDirty();
}

void Image::set_fillAmount(float v) {
  // std::clamp would let NaN through, and NaN never equals the stored value, so it would also mark
  // the image dirty each time. Infinity becomes 0 here, not 1.
  v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  if (v == fillAmount_) return;
  fillAmount_ = v;
  SetVerticesDirty();
}

void Image::set_fillMethod(FillMethod m) {
  fillMethod_ = m;
  SetVerticesDirty();
}

void Image::set_fillOrigin(int o) {
  fillOrigin_ = o;
  SetVerticesDirty();
}

Ref<Texture2D> Image::mainTexture() const {
  Sprite* s = overrideSprite();
  if (s && s->texture()) return s->texture();
  // Without a sprite texture the material's texture is used, if there is one.
  return Graphic::mainTexture();
}

void Image::SetNativeSize() {
  Sprite* s = overrideSprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  const float ppu = canvasScale();
  // Bringing the anchors together comes first, so that the size delta alone sets the size. A 200
  // by 100 sprite under a scale factor of 2 gives 100 by 50; a scale of 0 or less is treated as 1.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta(s->rect().size() / (ppu > 0 ? ppu : 1.0f));
}

bool Image::IsRaycastLocationValid(Vector2, Camera*) { return true; }

void Image::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  Rect r = GetPixelAdjustedRect();
  Rect uv{0, 0, 1, 1};
  Sprite* s = overrideSprite();
  if (s && s->texture()) {
    const float tw = static_cast<float>(s->texture()->width()), th = static_cast<float>(s->texture()->height());
    const Rect sr = s->rect();
    // The sprite's part of its texture as fractions: a sprite 32 wide at x 64 in a texture 128
    // wide starts at 0.5 and spans 0.25. If the texture has no size, the full 0 to 1 area stays
    // and nothing is divided by zero.
    if (tw > 0 && th > 0) uv = {sr.x / tw, sr.y / th, sr.width / tw, sr.height / th};
    if (preserveAspect_ && sr.width > 0 && sr.height > 0 && r.width > 0 && r.height > 0) {
      const float spriteAspect = sr.width / sr.height, rectAspect = r.width / r.height;
      RectTransform* rt = rectTransform();
      const Vector2 pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
      // A sprite wider in proportion than the rectangle keeps the width and loses height;
      // otherwise the width shrinks. The pivot shares out the free space: a 200 by 100 sprite in a
      // 100 by 100 rectangle gets height 50, and pivot.y 0.5 moves it up by 25.
      if (spriteAspect > rectAspect) {
        const float h = r.width / spriteAspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
      } else {
        const float w = r.height * spriteAspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
      }
    }
  }
  if (type_ == Type::Filled) {
    const float f = fillAmount_;
    // Returning here leaves the mesh empty, so nothing is submitted for an image filled to 0.
    if (f <= 0) return;
    if (fillMethod_ == FillMethod::Horizontal) {
      const float w = r.width * f, uw = uv.width * f;
      // The rectangle and the texture area are cut by the same fraction, so the picture is cropped
      // and not squeezed. With width 100, fill 0.25 and origin 1, the quad is 25 wide and starts
      // 75 further right. Any origin other than 1 acts as 0.
      if (fillOrigin_ == 1) r.x += r.width - w, uv.x += uv.width - uw;
      r.width = w, uv.width = uw;
    } else {
      const float h = r.height * f, uh = uv.height * f;
      if (fillOrigin_ == 1) r.y += r.height - h, uv.y += uv.height - uh;
      r.height = h, uv.height = uh;
    }
  }
  vh.AddRectQuad(r, Color32::From(color_), uv);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<Image::Type>("engine", "ImageType")
      .Member("Simple", Image::Type::Simple)
      .Member("Sliced", Image::Type::Sliced)
      .Member("Tiled", Image::Type::Tiled)
      .Member("Filled", Image::Type::Filled);
  EnumBuilder<Image::FillMethod>("engine", "FillMethod")
      .Member("Horizontal", Image::FillMethod::Horizontal)
      .Member("Vertical", Image::FillMethod::Vertical);
  ClassBuilder<Image>("engine", "Image")
      .Base<Graphic>()
      .Property("sprite", &Image::sprite, &Image::set_sprite)
      .Property("overrideSprite", &Image::overrideSprite, &Image::set_overrideSprite)
      .Property("type", &Image::type, &Image::set_type)
      .Property("preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect)
      .Property("fillAmount", &Image::fillAmount, &Image::set_fillAmount)
      .Property("fillMethod", &Image::fillMethod, &Image::set_fillMethod)
      .Property("fillOrigin", &Image::fillOrigin, &Image::set_fillOrigin)
      .Method("SetNativeSize", &Image::SetNativeSize)
      .Method("IsRaycastLocationValid",
              [](Image& i, Vector2 sp, Camera* cam) { return i.IsRaycastLocationValid(sp, cam); },
              {"screenPoint", Arg("eventCamera", Value())});
}
