#pragma once
// RawImage: a UI graphic that shows a texture, or the part uvRect of it
// (`engine.RawImage` for scripts).
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
 public:
  Texture2D* texture() const { return texture_.get(); }
  void set_texture(Texture2D* t);
  Rect uvRect() const { return uvRect_; }
  void set_uvRect(Rect r);
  // Sizes the rectangle to the texture's pixels times the uvRect (over the canvas's scale factor).
  void SetNativeSize();

  Ref<Texture2D> mainTexture() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<Texture2D> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
