/*
 * Maps family names to fonts, with one map per world, so a registration counts only in the world
 * that was current when it was made. RegisterFont stores a Ref under the name, UnregisterFont
 * removes by font rather than by name, and GetFont only looks up and loads nothing. All three
 * fetch the registry first, and it is null without a world.
 */
#include "engine/toolkit/FontManager.h"

#include <map>
#include <string>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
struct FontRegistry {
  // The transparent comparator lets GetFont search with a string_view without building a string.
  std::map<std::string, Ref<Font>, std::less<>> families;
};

FontRegistry* CurrentFontRegistry() {
  World* w = World::Current();
  return w ? &w->Service<FontRegistry>() : nullptr;
}
}  // namespace

bool FontManager::RegisterFont(Font* font, std::string_view family) {
  FontRegistry* registry = CurrentFontRegistry();
  if (!font || font->IsDestroyed() || !registry) {
    Debug::LogError("FontManager.RegisterFont: no font to register");
    return false;
  }
  registry->families[std::string(family.empty() ? std::string_view(font->name()) : family)] = Ref<Font>(font);
  return true;
}

void FontManager::UnregisterFont(Font* font) {
  FontRegistry* registry = CurrentFontRegistry();
  if (!registry || !font) return;
  // One font may stand under several families, so the whole map is scanned and entries are matched
  // by object, not by name.
  std::erase_if(registry->families, [font](const auto& entry) { return entry.second.raw() == font; });
}

Font* FontManager::GetFont(std::string_view family) {
  FontRegistry* registry = CurrentFontRegistry();
  if (!registry) return nullptr;
  auto it = registry->families.find(family);
  return it == registry->families.end() ? nullptr : it->second.get();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<FontManager>("engine", "FontManager")
      .Static()
      .StaticMethod("RegisterFont",
                    [](Font* font, const std::string& family) { return FontManager::RegisterFont(font, family); },
                    {"font", Arg("alias", std::string())})
      .StaticMethod("UnregisterFont", &FontManager::UnregisterFont, {"font"})
      .StaticMethod("GetFont", [](const std::string& family) { return FontManager::GetFont(family); }, {"name"});
}
