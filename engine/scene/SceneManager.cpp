/*
 * Keeps the scene list, the active scene and the scene-loaded handlers of the current world, and
 * replaces one scene's objects with another's. The list comes from the caller or from a JSON file,
 * and has to be set before a load can find anything in it. Loads by name and deferred loads both
 * end in the load by index, which gets the JSON text, clears the old objects, builds the new ones,
 * records the active scene and then calls the handlers. Operations that change something or load
 * log an error when no world is running, while plain queries quietly return an empty result.
 */
#include "engine/scene/SceneManager.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/SceneLoader.h"
#include "engine/world/World.h"

namespace engine {

struct SceneManager::State {
  std::vector<SceneEntry> scenes;
  Scene active;
  std::vector<std::pair<int, SceneLoadedHandler>> handlers;
  // Ids start at 1, which leaves 0 free to mean that no handler was added.
  int nextHandlerId = 1;
};

namespace {

SceneManager::State* CurrentState(const char* what) {
  World* w = World::Current();
  if (!w) {
    Debug::LogError(std::string("SceneManager.") + what + ": no engine world is running");
    return nullptr;
  }
  return &w->Service<SceneManager::State>();
}

// Leaves `out` untouched on failure. An empty file counts as a successful read and gives an empty
// string.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  out = text.str();
  return true;
}

// Cuts at the first dot, so "scenes/Level.1.json" gives "Level". Without a dot, find returns npos
// and the whole file name is kept.
std::string NameFromPath(const std::string& path) {
  std::string file = std::filesystem::path(path).filename().string();
  return file.substr(0, file.find('.'));
}

}  // namespace

// Takes the entries without the checks LoadSceneListFile makes. The active scene keeps the index
// it was loaded with, even if the new list holds another scene there.
void SceneManager::SetSceneList(std::vector<SceneEntry> scenes) {
  if (State* s = CurrentState("SetSceneList")) s->scenes = std::move(scenes);
}

bool SceneManager::LoadSceneListFile(const std::string& path) {
  State* s = CurrentState("LoadSceneListFile");
  if (!s) return false;
  auto fail = [&](const std::string& why) {
    Debug::LogError(Format("SceneManager: the scene list {0} is unusable: {1}", path, why));
    return false;
  };
  std::string text;
  if (!ReadFile(path, text)) return fail("it can't be read");
  // The last argument turns exceptions off, so bad input comes back as a discarded value, tested
  // next.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("malformed JSON");
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    return fail("expected {\"scenes\": [...]}");
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::vector<SceneEntry> scenes;
  const auto& list = doc["scenes"];
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& e = list[i];
    SceneEntry entry;
    std::string file;
    if (e.is_string()) {
      file = e.get<std::string>();
    } else if (e.is_object() && e.contains("path") && e["path"].is_string()) {
      file = e["path"].get<std::string>();
      if (e.contains("name")) {
        if (!e["name"].is_string()) return fail(Format("/scenes/{0}/name is not a string", i));
        entry.name = e["name"].get<std::string>();
      }
    } else {
      return fail(Format("/scenes/{0} is neither a path nor {\"name\", \"path\"}", i));
    }
    if (file.empty()) return fail(Format("/scenes/{0} has an empty path", i));
    if (entry.name.empty()) entry.name = NameFromPath(file);
    // An absolute `file` replaces `folder` in the join. Normalizing works on the text alone: for a
    // list at "data/list.json", "../scenes/Game.json" becomes "scenes/Game.json".
    entry.path = (folder / file).lexically_normal().string();
    scenes.push_back(std::move(entry));
  }
  // Reached only once every entry has passed, so a bad entry late in the file can't leave a
  // half-replaced list.
  s->scenes = std::move(scenes);
  return true;
}

int SceneManager::sceneCountInBuildSettings() {
  World* w = World::Current();
  return w ? static_cast<int>(w->Service<State>().scenes.size()) : 0;
}

// The pointer goes into the stored list, so it must not be kept across a call that replaces the
// list.
const SceneEntry* SceneManager::GetSceneEntry(int buildIndex) {
  World* w = World::Current();
  if (!w) return nullptr;
  auto& scenes = w->Service<State>().scenes;
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size())) return nullptr;
  return &scenes[static_cast<size_t>(buildIndex)];
}

Scene SceneManager::GetActiveScene() {
  World* w = World::Current();
  return w ? w->Service<State>().active : Scene{};
}

bool SceneManager::LoadScene(int buildIndex) {
  State* s = CurrentState("LoadScene");
  if (!s) return false;
  if (buildIndex < 0 || buildIndex >= static_cast<int>(s->scenes.size())) {
    Debug::LogError(Format("SceneManager.LoadScene: no scene with build index {0} (the scene list has {1})",
                           buildIndex, s->scenes.size()));
    return false;
  }
  SceneEntry entry = s->scenes[static_cast<size_t>(buildIndex)];  // a handler may replace the list
  std::string json = entry.json;
  std::string source = entry.name;
  // Inline JSON is reported under the scene's name, JSON from a file under its path.
  if (json.empty()) {
    if (!ReadFile(entry.path, json)) {
      Debug::LogError(Format("SceneManager.LoadScene: the scene '{0}' can't be read from {1}", entry.name, entry.path));
      return false;
    }
    source = entry.path;
  }
  // Destruction must stay after the read above, so that an unreadable file leaves the current
  // objects in place.
  World::Current()->DestroySceneObjects();
  SceneLoader::LoadSceneObjects(json, source);
  s->active = Scene{entry.name, buildIndex};
  Scene loaded = s->active;
  // Iterates over a copy because a handler may add or remove handlers, which would invalidate
  // iterators into the stored vector. One removed during this loop still runs this time, and one
  // added waits for the next load.
  auto handlers = s->handlers;
  for (auto& entry : handlers) InvokeGuarded("sceneLoaded", nullptr, [&] { entry.second(loaded); });
  return true;
}

bool SceneManager::LoadScene(std::string_view sceneName) {
  State* s = CurrentState("LoadScene");
  if (!s) return false;
  // With duplicate names the lowest index wins.
  for (size_t i = 0; i < s->scenes.size(); ++i)
    if (s->scenes[i].name == sceneName) return LoadScene(static_cast<int>(i));
  Debug::LogError(Format("SceneManager.LoadScene: no scene named '{0}' in the scene list", sceneName));
  return false;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  State* s = CurrentState("LoadSceneAsync");
  if (!s) return nullptr;
  if (buildIndex < 0 || buildIndex >= static_cast<int>(s->scenes.size())) {
    Debug::LogError(Format("SceneManager.LoadSceneAsync: no scene with build index {0} (the scene list has {1})",
                           buildIndex, s->scenes.size()));
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  // Only the index is captured, so the posted call checks it again and loads whatever the list
  // holds there by then. The operation completes whether or not that load succeeds.
  World::Current()->Post([op, buildIndex] {
    LoadScene(buildIndex);
    op->Complete();
  });
  return op;
}

int SceneManager::AddSceneLoadedHandler(SceneLoadedHandler handler) {
  State* s = CurrentState("AddSceneLoadedHandler");
  if (!s || !handler) return 0;
  int id = s->nextHandlerId++;
  s->handlers.emplace_back(id, std::move(handler));
  return id;
}

void SceneManager::RemoveSceneLoadedHandler(int id) {
  World* w = World::Current();
  if (!w) return;
  auto& handlers = w->Service<State>().handlers;
  // Ids aren't reused within a world, so an unknown or already removed id, or 0, matches nothing.
  std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Scene>("engine", "Scene")
      .Property("name", [](const Scene& s) { return s.name; })
      .Property("buildIndex", [](const Scene& s) { return s.buildIndex; })
      .Method("IsValid", &Scene::IsValid);
  ClassBuilder<SceneManager>("engine", "SceneManager")
      .Static()
      .StaticProperty("sceneCountInBuildSettings", &SceneManager::sceneCountInBuildSettings)
      .Method("GetActiveScene", &SceneManager::GetActiveScene)
      .Method("LoadScene", Overload<int>(&SceneManager::LoadScene), {"sceneBuildIndex"})
      .Method("LoadScene", Overload<std::string_view>(&SceneManager::LoadScene), {"sceneName"})
      .Method("LoadSceneAsync", &SceneManager::LoadSceneAsync, {"sceneBuildIndex"});
}
