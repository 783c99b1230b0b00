#pragma once
// Sprite: a rectangle of a texture with a pivot, the unit images are drawn in.
//
// `rect` is in texture pixels from the bottom-left corner (see Texture2D for
// the pixel order); `pivot` is normalised over the rectangle, (0, 0) its
// bottom-left and (1, 1) its top-right corner; `pixelsPerUnit` is how many
// texture pixels make one world unit.
//
// In a bundle a sprite is a small JSON description naming a Texture2D entry
// of the same bundle, so the sprites of one atlas share one texture:
//   {"texture": "Assets/AssetsPackage/UI/atlas.png",
//    "rect": {"x": 0, "y": 0, "width": 32, "height": 32},   (default: whole texture)
//    "pivot": {"x": 0.5, "y": 0.5},                          (default: centre)
//    "pixelsPerUnit": 100}                                   (default: 100)
//
// Ownership: the engine owns the object; it holds its texture through a Ref
// (a destroyed texture leaves the sprite with an empty texture()).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"

namespace engine {

class Sprite : public Object {
 public:
  struct Description {
    std::string texturePath;
    std::optional<Rect> rect;  // nothing: the whole texture
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
  };

  // A sprite over `rect` of a live texture; empty, with `error` set, if the
  // rectangle is empty or leaves the texture, the pivot is not finite or
  // pixelsPerUnit is not a positive number.
  static Ref<Sprite> Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                            std::string name, std::string& error);

  static std::optional<Description> ParseDescription(std::span<const uint8_t> json, std::string& error);
  static std::string EncodeDescription(const Description& description);

  const Ref<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // The rectangle's size in world units.
  Vector2 size() const { return rect_.size() / pixelsPerUnit_; }

 private:
  Sprite(std::string name, Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit);
  Ref<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
};

}  // namespace engine
