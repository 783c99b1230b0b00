/*
 * Turns a relative resource path and an optional class into a loaded object, through a cache kept
 * per world. Load checks the text of the path, tries the known extensions in table order, resolves
 * links and checks where the file it found really lies, and only then reads and decodes it. Folder
 * and cache live in the current world's State, so without a world Load returns empty and SetRoot
 * does nothing. LoadAsync makes a request and leaves the work to its Finish.
 */
#include "engine/resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "engine/app/Application.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/core/StringUtil.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace fs = std::filesystem;

struct Resources::State {
  std::string root;
  // Keyed by the file's canonical path (plus "#sprite" for sprites made from an image).
  std::unordered_map<std::string, Ref<Object>> cache;
};

namespace {

enum class Kind { Template, Texture, Text, Audio };
struct Extension {
  const char* ext;
  Kind kind;
};
// The order is the priority: with star.png and star.txt both present, an untyped load of "star"
// gives the texture, while asking for a TextAsset skips to the text file.
constexpr Extension kExtensions[] = {
    {".prefab", Kind::Template}, {".png", Kind::Texture}, {".txt", Kind::Text}, {".bytes", Kind::Text},
    {".json", Kind::Text},       {".wav", Kind::Audio},   {".ogg", Kind::Audio},
};

Resources::State* CurrentState() {
  World* w = World::Current();
  return w ? &w->Service<Resources::State>() : nullptr;
}

// Relative, "/"-separated, and every part a plain name: nothing that could
// climb out of the folder or mean something else on another system.
bool IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it. The colon refuses drive forms such as "C:/x".
  if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  for (std::string_view part : SplitString(path, "/"))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

// Both paths must already be canonical, since the comparison is purely textual. With root /r,
// /r/a/b.png gives a/b.png and passes, while /x/b.png gives ../x/b.png and fails. An empty result
// means there is no relative path, and counts as outside.
bool IsInside(const fs::path& file, const fs::path& root) {
  auto rel = file.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

const TypeInfo* Produced(Kind kind) {
  switch (kind) {
    case Kind::Template: return TypeOf<GameObjectTemplate>();
    case Kind::Texture: return TypeOf<Texture2D>();
    case Kind::Text: return TypeOf<TextAsset>();
    case Kind::Audio: return TypeOf<AudioClip>();
  }
  return nullptr;
}

// Whether a file of `kind` can give the wanted class; `asSprite` when it is
// an image wanted as a sprite.
bool Gives(Kind kind, const TypeInfo* wanted, bool& asSprite) {
  asSprite = false;
  if (!wanted) return true;
  if (kind == Kind::Texture && wanted == TypeOf<Sprite>()) {
    asSprite = true;
    return true;
  }
  // A prefab is the template of a scene object: asking for a GameObject means it.
  if (kind == Kind::Template && wanted == TypeOf<GameObject>()) return true;
  // The test goes from the file's class up to the wanted one, so asking for a shared base class
  // can match several kinds, and the table order then decides.
  const TypeInfo* produced = Produced(kind);
  return produced && produced->IsSubclassOf(wanted);
}

Ref<Object> Decode(Kind kind, bool asSprite, const std::vector<uint8_t>& bytes, const std::string& name,
                   std::string& error) {
  switch (kind) {
    case Kind::Template: return GameObjectTemplate::Parse(bytes, name, error);
    case Kind::Text: return MakeRef<TextAsset>(name, bytes);
    case Kind::Audio: return AudioClip::Decode(bytes, name, error);
    case Kind::Texture: {
      Ref<Texture2D> texture = Texture2D::DecodePNG(bytes, name, error);
      if (!texture || !asSprite) return texture;
      Rect whole(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
      return Sprite::Create(texture, whole, {0.5f, 0.5f}, 100.0f, name, error);
    }
  }
  return {};
}

bool ReadFile(const fs::path& file, std::vector<uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

void Resources::SetRoot(std::string folder) {
  if (State* s = CurrentState()) {
    s->root = std::move(folder);
    s->cache.clear();
  }
}

std::string Resources::root() {
  State* s = CurrentState();
  if (s && !s->root.empty()) return s->root;
  const std::string& data = Application::dataPath();
  // An empty data path stays empty, since adding the suffix would point at /Resources on the file
  // system root.
  return data.empty() ? std::string() : data + "/Resources";
}

Ref<Object> Resources::Load(std::string_view path, const TypeInfo* type) {
  State* state = CurrentState();
  if (!IsSafePath(path)) {
    Debug::LogError(Format("Resources.Load: refused '{0}': a resource path is relative and stays inside the "
                           "resources folder",
                           path));
    return {};
  }
  std::string folder = root();
  if (!state || folder.empty()) return {};
  std::error_code ec;
  // Made canonical like the file path below, so that a root reached through a link still compares
  // as the parent of its files.
  fs::path rootPath = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) return {};
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name. In
  // "UI/Icons/star" the last slash is at 8 and the name starts at 9.
  std::string name(path.substr(path.rfind('/') + 1));

  for (const Extension& e : kExtensions) {
    bool asSprite = false;
    if (!Gives(e.kind, type, asSprite)) continue;
    // The extension is appended, not replaced, so "level.1" looks for "level.1.png".
    fs::path file = fs::path(folder) / (std::string(path) + e.ext);
    if (!fs::is_regular_file(file, ec)) continue;
    fs::path real = fs::weakly_canonical(file, ec);
    if (ec || !IsInside(real, rootPath)) {
      Debug::LogError(Format("Resources.Load: refused '{0}': it leads outside the resources folder", path));
      return {};
    }
    // The suffix keeps the texture and the sprite made from one image apart; with a shared key, a
    // request for one could get the other.
    std::string key = real.string() + (asSprite ? "#sprite" : "");
    // An entry whose Ref tests empty counts as a miss: the file is loaded again and the entry
    // overwritten below.
    if (auto it = state->cache.find(key); it != state->cache.end() && it->second) return it->second;

    std::vector<uint8_t> bytes;
    std::string error;
    Ref<Object> asset;
    if (!ReadFile(real, bytes))
      error = "the file can't be read";
    else
      asset = Decode(e.kind, asSprite, bytes, name, error);
    // The first matching file decides: when it fails to decode, the load ends and later extensions
    // aren't tried.
    if (!asset) {
      Debug::LogError(Format("Resources.Load: can't load '{0}{1}': {2}", path, e.ext, error));
      return {};
    }
    state->cache[key] = asset;
    return asset;
  }
  return {};
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view path, const TypeInfo* type) {
  // The path is copied because the view may not outlive this call. The posted lambda holds its own
  // shared_ptr, so the request stays alive even if the caller drops it.
  auto request = std::make_shared<ResourceRequest>(std::string(path), type);
  if (World* w = World::Current())
    w->Post([request] { request->Finish(); });
  else
    request->Finish();
  return request;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Resources>("engine", "Resources")
      .Static()
      .StaticMethod("Load", [](const std::string& path) { return Resources::Load(path); }, {"path"})
      .StaticMethod("Load", [](const std::string& path, const TypeInfo* type) { return Resources::Load(path, type); },
                    {"path", "systemTypeInstance"})
      .StaticMethod("LoadAsync", [](const std::string& path) { return Resources::LoadAsync(path); }, {"path"})
      .StaticMethod("LoadAsync",
                    [](const std::string& path, const TypeInfo* type) { return Resources::LoadAsync(path, type); },
                    {"path", "type"});
}
