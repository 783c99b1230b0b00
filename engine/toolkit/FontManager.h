#pragma once
// FontManager: the UI toolkit's font registry of the current world: family
// names ("SimHei") mapped to fonts. Registering a family again replaces its
// font.
#include <string_view>

#include "engine/toolkit/Font.h"

namespace engine {

class FontManager {
 public:
  // Registers `font` under `family` (its own name when `family` is empty).
  // False, with one error line, for an empty font or without a world.
  static bool RegisterFont(Font* font, std::string_view family = {});
  // Removes every family registered to `font`.
  static void UnregisterFont(Font* font);
  // The font of a family, or null.
  static Font* GetFont(std::string_view family);
};

}  // namespace engine
