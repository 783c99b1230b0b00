#pragma once
// Image: a UI graphic that shows a sprite (`engine.Image` for scripts).
// Types: Simple stretches the sprite over the rectangle (keeping its aspect
// inside the rectangle with preserveAspect); Filled shows the part
// fillAmount of it, cut from the left (FillMethod Horizontal, fillOrigin 0)
// or the right (1), the bottom (Vertical, 0) or the top (1); Sliced and
// Tiled draw as Simple. Every point of the rectangle takes raycasts
// (IsRaycastLocationValid, which subclasses may narrow). Without a sprite the image is a plain rectangle of
// its colour. The sprite's texture is the main texture.
#include "engine/assets/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic, public ICanvasRaycastFilter {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1 };

  Sprite* sprite() const { return sprite_.get(); }
  void set_sprite(Sprite* s);
  Sprite* overrideSprite() const { return overrideSprite_ ? overrideSprite_.get() : sprite_.get(); }
  void set_overrideSprite(Sprite* s);
  Type type() const { return type_; }
  void set_type(Type t);
  bool preserveAspect() const { return preserveAspect_; }
  void set_preserveAspect(bool v);
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float v);
  FillMethod fillMethod() const { return fillMethod_; }
  void set_fillMethod(FillMethod m);
  int fillOrigin() const { return fillOrigin_; }
  void set_fillOrigin(int o);

  // Sizes the rectangle to the sprite's pixel size (over the canvas's scale factor).
  void SetNativeSize();

  // The image's own raycast filter (Graphic::Raycast asks it with the other
  // filters): every point of the rectangle counts; subclasses narrow it.
  bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) override;

  Ref<Texture2D> mainTexture() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<Sprite> sprite_;
  Ref<Sprite> overrideSprite_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  float fillAmount_ = 1;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
};

}  // namespace engine
