#pragma once
// SpriteAtlas: a named set of sprites, usually cut from one texture
// (`engine.SpriteAtlas` for scripts). Sprites are found by name (exact,
// case-sensitive; the first added wins when names repeat).
//
// Ownership: the engine owns the object; it holds its sprites through Refs.
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"

namespace engine {

class SpriteAtlas : public Object {
 public:
  explicit SpriteAtlas(std::string name = {});

  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  // Null for an empty or destroyed sprite.
  void Add(Sprite* sprite);
  // The sprite of that name; null if there is none.
  Sprite* GetSprite(const std::string& name) const;
  std::vector<Sprite*> GetSprites() const;

 private:
  std::vector<Ref<Sprite>> sprites_;
};

}  // namespace engine
