/*
 * Resolves font names to files under the resources root and keeps one Font per name in the current
 * world. GetFont asks the world's FontCache first; on a miss FindFontFile checks the name and
 * tries the extensions in order, so the first one wins when both files exist. The outcome is
 * stored either way, with an empty path marking a placeholder.
 */
#include "engine/toolkit/Font.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/resources/Resources.h"
#include "engine/world/World.h"

namespace engine {

namespace {
struct FontCache {
  std::unordered_map<std::string, Ref<Font>> byName;
};

// A relative name of plain parts, so a lookup stays inside the folder.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  // `<=` gives a trailing slash its empty last part: for "a/" the second pass starts at 2, the
  // size, and the name is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (c == '\\' || c == '\0' || c == ':') return false;
    start = end + 1;
  }
  return true;
}

std::string FindFontFile(std::string_view name) {
  const std::string root = Resources::root();
  if (root.empty() || !IsPlainName(name)) return {};
  for (const char* ext : Font::kExtensions) {
    std::filesystem::path candidate = std::filesystem::path(root) / (std::string(name) + ext);
    // With an error code, a file system failure counts as "not a file" instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}
}  // namespace

Font::Font(std::string name, std::string path) : Object(std::move(name)), path_(std::move(path)) {}

Ref<Font> Font::GetFont(std::string_view name) {
  World* world = World::Current();
  if (!world) return nullptr;
  // A reference into the map, so assigning it below fills the cache. Placeholders are cached too,
  // which keeps the warning to one per name.
  Ref<Font>& slot = world->Service<FontCache>().byName[std::string(name)];
  if (slot) return slot;
  std::string path = FindFontFile(name);
  if (path.empty())
    Debug::LogWarning(Format("Font '{0}' is not among the built-in resources; a placeholder stands in", name));
  slot = MakeRef<Font>(std::string(name), std::move(path));
  return slot;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Font>("engine", "Font")
      .Base<Object>()
      .Property("path", &Font::path)
      .Property("isPlaceholder", &Font::isPlaceholder)
      .StaticMethod("GetFont", [](const std::string& name) { return Font::GetFont(name); }, {"name"});
}
