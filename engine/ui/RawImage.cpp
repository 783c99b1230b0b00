/*
 * Draws one textured quad over the graphic's rectangle, with uvRect choosing the part of the
 * texture shown. A new texture dirties everything, while a new uvRect dirties the vertices alone.
 */
#include "engine/ui/RawImage.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void RawImage::set_texture(Texture2D* t) {
  if (texture_.get() == t) return;
  texture_ = t;
  SetAllDirty();
}

void RawImage::set_uvRect(Rect r) {
  uvRect_ = r;
  SetVerticesDirty();
}

Ref<Texture2D> RawImage::mainTexture() const { return texture_ ? texture_ : Graphic::mainTexture(); }

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture_ || !rt) return;
  const float ppu = canvasScale() > 0 ? canvasScale() : 1.0f;
  // Bringing the anchors together empties the anchor box, so sizeDelta below is the whole size. A
  // 256 pixel wide texture with uvRect width 0.5 and canvas scale 2 becomes 256 * 0.5 / 2 = 64
  // wide.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({static_cast<float>(texture_->width()) * uvRect_.width / ppu,
                     static_cast<float>(texture_->height()) * uvRect_.height / ppu});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  vh.AddRectQuad(GetPixelAdjustedRect(), Color32::From(color_), uvRect_);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RawImage>("engine", "RawImage")
      .Base<Graphic>()
      .Property("texture", &RawImage::texture, &RawImage::set_texture)
      .Property("uvRect", &RawImage::uvRect, &RawImage::set_uvRect)
      .Method("SetNativeSize", &RawImage::SetNativeSize);
}
