#pragma once
// SceneManager: the build's scene list and scene loading, for the current
// world (its state is a World service; `engine.SceneManager` for scripts).
//
// Index 0 of the scene list is the launch scene. Loading a scene destroys at
// once every root object that does not survive scene loads (DontDestroyOnLoad
// objects stay), then creates the scene's objects (SceneLoader) and makes it
// the active scene; then the scene-loaded handlers run. LoadSceneAsync does
// the same in step 3 of the next frame and completes its operation there, so
// a routine waiting on it resumes in that frame's routine step.
//
// The scene list file (LoadSceneListFile) is JSON:
//   {"scenes": ["Launch.scene.json", {"name": "Game", "path": "scenes/Game.json"}]}
// Paths are relative to the list file; a scene's name defaults to its file
// name up to the first dot ("Launch").
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace engine {

// One scene of the build: its objects come from `json` when that is not
// empty, else from the file at `path`, read when the scene loads.
struct SceneEntry {
  std::string name;
  std::string path;
  std::string json;
};

class SceneManager {
 public:
  static void SetSceneList(std::vector<SceneEntry> scenes);
  // Replaces the scene list with the file's; on any error logs one line and
  // keeps the list it had. Returns whether the list was replaced.
  static bool LoadSceneListFile(const std::string& path);
  static int sceneCountInBuildSettings();
  static const SceneEntry* GetSceneEntry(int buildIndex);

  // A scene name, build index -1 when no scene has been loaded.
  static Scene GetActiveScene();

  // False, with an error line and nothing changed, for an index outside the
  // list, an unknown name or an unreadable scene source.
  static bool LoadScene(int buildIndex);
  static bool LoadScene(std::string_view sceneName);
  // Null, with an error line, for an index outside the list.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

  using SceneLoadedHandler = std::function<void(const Scene&)>;
  // Runs after every scene load of the current world; returns an id for removal.
  static int AddSceneLoadedHandler(SceneLoadedHandler handler);
  static void RemoveSceneLoadedHandler(int id);

  // The per-world state (defined in SceneManager.cpp).
  struct State;
};

}  // namespace engine
