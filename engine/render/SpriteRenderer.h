#pragma once
// SpriteRenderer: draws a sprite on its object's transform: the sprite's
// rectangle in world units around its pivot, tinted by `color` (times the
// material's "_Color"), mirrored about the pivot by flipX / flipY. The sprite's
// texture is drawn, whatever the material's main texture is; a sprite whose
// texture is gone draws the error sign. No sprite draws nothing.
#include "engine/assets/Sprite.h"
#include "engine/render/Renderer.h"

namespace engine {

class SpriteRenderer : public Renderer {
 public:
  Sprite* sprite() const { return sprite_.get(); }
  void set_sprite(Sprite* s) { sprite_ = Ref<Sprite>(s); }
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void set_flipX(bool v) { flipX_ = v; }
  bool flipY() const { return flipY_; }
  void set_flipY(bool v) { flipY_ = v; }

  // The sprite's four corners in world space, bottom-left, bottom-right,
  // top-right, top-left of the unflipped sprite; false without a sprite.
  bool WorldCorners(Vector3 (&corners)[4]) const;
  Bounds bounds() const override;
  void Collect(RenderPass& pass) override;

 private:
  Ref<Sprite> sprite_;
  Color color_ = Color::white();
  bool flipX_ = false;
  bool flipY_ = false;
};

}  // namespace engine
