/*
 * Looks up atlases in the component's list and returns plain pointers; the references in the list,
 * not the caller, hold the atlases.
 */
#include "src/ui/SpriteAtlasBinder.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/SpriteAtlas.h"

engine::SpriteAtlas* SpriteAtlasBinder::GetAtlas() const {
  return binderAtlas.empty() ? nullptr : binderAtlas.front().get();
}

engine::SpriteAtlas* SpriteAtlasBinder::GetAtlasByName(const std::string& pName) const {
  // Empty slots are skipped here, whereas GetAtlas returns null if the first slot is empty.
  for (const auto& atlas : binderAtlas)
    if (atlas && atlas->name() == pName) return atlas.get();
  return nullptr;
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SpriteAtlasBinder>("", "SpriteAtlasBinder")
      .Base<Behaviour>()
      .Field("binderAtlas", &SpriteAtlasBinder::binderAtlas)
      .Method("GetAtlas", &SpriteAtlasBinder::GetAtlas)
      .Method("GetAtlasByName", &SpriteAtlasBinder::GetAtlasByName, {"pName"});
}
