/*
 * Keeps sprites in the order they were added and searches them linearly by name, with no index to
 * maintain when a sprite is renamed.
 */
#include "engine/ui/SpriteAtlas.h"

#include "engine/reflect/ClassBuilder.h"

namespace engine {

SpriteAtlas::SpriteAtlas(std::string name) { set_name(std::move(name)); }

// Null and destroyed sprites are ignored silently; adding the same sprite twice stores two
// entries.
void SpriteAtlas::Add(Sprite* sprite) {
  if (sprite && !sprite->IsDestroyed()) sprites_.emplace_back(sprite);
}

Sprite* SpriteAtlas::GetSprite(const std::string& name) const {
  for (const auto& s : sprites_)
    if (s && s->name() == name) return s.get();
  return nullptr;
}

// Skips empty entries, so the result can be shorter than spriteCount.
std::vector<Sprite*> SpriteAtlas::GetSprites() const {
  std::vector<Sprite*> out;
  for (const auto& s : sprites_)
    if (s) out.push_back(s.get());
  return out;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SpriteAtlas>("engine", "SpriteAtlas")
      .Constructor([](const std::string& name) { return MakeRef<SpriteAtlas>(name); }, {Arg("name", std::string())})
      .Property("spriteCount", &SpriteAtlas::spriteCount)
      .Method("Add", &SpriteAtlas::Add, {"sprite"})
      .Method("GetSprite", &SpriteAtlas::GetSprite, {"name"})
      .Method("GetSprites", &SpriteAtlas::GetSprites);
}
