#pragma once
// SpriteAtlasBinder: keeps a list of sprite atlases referenced (set in a
// content file) and finds one by name.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class SpriteAtlas;
}

class SpriteAtlasBinder : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::SpriteAtlas>> binderAtlas;

  // The first atlas; null for an empty list.
  engine::SpriteAtlas* GetAtlas() const;
  // The first atlas named exactly `pName`; null if none is.
  engine::SpriteAtlas* GetAtlasByName(const std::string& pName) const;
};
