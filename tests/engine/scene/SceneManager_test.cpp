/*
 * Checks how SceneManager switches between the scenes of its list, at once or in the next frame.
 * The fixture installs two scenes whose JSON is given inline, and the tests load them by index or
 * name and then look for objects by name to see which survived. Objects marked persistent must
 * outlive a load, while the others are replaced. A load that fails must leave the current scene as
 * it was.
 */
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// Waits for a scene load in a routine, as the shell's restart does.
class Waiter : public Behaviour {
 public:
  // Must be set before Go, because the routine awaits it as soon as it runs.
  std::shared_ptr<AsyncOperation> op;
  // Stays at -1 until the awaited load has finished and the routine continues.
  long long resumedOnFrame = -1;
  void Go() { StartCoroutine(Wait()); }

 private:
  Routine Wait() {
    co_await op;
    resumedOnFrame = World::Current()->time().frameCount;
  }
};

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The position in this list is the build index: Launch is 0 and Game is 1. Installing it for
    // each test also replaces a list that another test has set.
    SceneManager::SetSceneList({
        {"Launch", "", R"({"objects": [{"name": "GameLaunch"}, {"name": "Extra"}]})"},
        {"Game", "", R"({"objects": [{"name": "Level", "children": [{"name": "Player"}]}]})"},
    });
  }
  World world;
  tolva::test::LogCapture logs;
};

TEST_F(SceneManagerTest, LoadSceneReplacesSceneObjectsAndKeepsPersistentOnes) {
  auto boot = GameObject::Create("Boot");
  Object::DontDestroyOnLoad(boot.raw());
  auto stray = GameObject::Create("Stray");
  std::vector<std::string> loaded;
  // The handler captures a local by reference, so it has to be removed before the test returns.
  int id = SceneManager::AddSceneLoadedHandler([&](const Scene& s) { loaded.push_back(s.name); });

  ASSERT_TRUE(SceneManager::LoadScene(0));
  EXPECT_FALSE(stray);
  EXPECT_TRUE(boot);
  EXPECT_NE(GameObject::Find("GameLaunch"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Launch");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);

  ASSERT_TRUE(SceneManager::LoadScene("Game"));
  EXPECT_EQ(GameObject::Find("GameLaunch"), nullptr);
  EXPECT_NE(GameObject::Find("Level/Player"), nullptr);
  EXPECT_TRUE(boot);
  EXPECT_EQ(world.roots().size(), 2u);  // Boot and Level
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Launch", "Game"}));

  SceneManager::RemoveSceneLoadedHandler(id);
  // A third load after the removal: the count staying at 2 shows the handler is no longer called.
  SceneManager::LoadScene(0);
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_TRUE(logs.Errors().empty());
}

TEST_F(SceneManagerTest, BadIndexOrNameIsAnErrorAndChangesNothing) {
  SceneManager::LoadScene(0);
  // With two scenes the valid indices are 0 and 1, so these are the nearest values outside on
  // either side.
  for (int index : {-1, 2}) {
    logs.Clear();
    EXPECT_FALSE(SceneManager::LoadScene(index));
    EXPECT_EQ(logs.Errors(), (std::vector<std::string>{"SceneManager.LoadScene: no scene with build index " +
                                                        std::to_string(index) + " (the scene list has 2)"}));
    EXPECT_EQ(SceneManager::LoadSceneAsync(index), nullptr);
  }
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  SceneManager::SetSceneList({{"Gone", "/nonexistent/Gone.json", ""}});
  // The file can't be read, and the checks below still find the old scene. The text must therefore
  // be obtained before the current objects are destroyed.
  EXPECT_FALSE(SceneManager::LoadScene(0));
  EXPECT_TRUE(logs.Contains("the scene 'Gone' can't be read from /nonexistent/Gone.json"));
  EXPECT_NE(GameObject::Find("GameLaunch"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Launch");
}

TEST_F(SceneManagerTest, LoadSceneAsyncCompletesInTheNextFrameAndResumesWaiters) {
  SceneManager::LoadScene(0);
  auto boot = GameObject::Create("Boot");
  Object::DontDestroyOnLoad(boot.raw());
  // The waiter sits on the persistent Boot; on a scene object it would be destroyed by the very
  // load it waits for.
  auto* waiter = boot->AddComponent<Waiter>();
  world.Step();

  auto op = SceneManager::LoadSceneAsync(1);
  ASSERT_NE(op, nullptr);
  waiter->op = op;
  waiter->Go();
  long long requestedOn = world.time().frameCount;
  EXPECT_FALSE(op->isDone());
  EXPECT_TRUE(op->MoveNext());
  EXPECT_EQ(op->progress(), 0.0f);
  EXPECT_NE(GameObject::Find("GameLaunch"), nullptr);  // nothing happens before the next frame

  world.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->MoveNext());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(GameObject::Find("GameLaunch"), nullptr);
  EXPECT_NE(GameObject::Find("Level"), nullptr);
  EXPECT_TRUE(boot);
  // The waiter continues in the same frame that performs the load, not one frame later.
  EXPECT_EQ(waiter->resumedOnFrame, requestedOn + 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Game");
}

TEST_F(SceneManagerTest, SceneListFileResolvesPathsNextToIt) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("tolva-scenes-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is read.
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  write(dir / "scenes" / "Launch.scene.json", R"({"objects": [{"name": "FromFile"}]})");
  // Shows both entry forms: a plain path takes its name from the file, so Launch.scene.json
  // becomes "Launch", while an object names itself. scenes/x.json is never written, so loading the
  // list must not need the scene files to exist.
  write(dir / "list.json", R"({"scenes": ["scenes/Launch.scene.json", {"name": "Other", "path": "scenes/x.json"}]})");
  write(dir / "bad.json", R"({"scenes": [3]})");

  ASSERT_TRUE(SceneManager::LoadSceneListFile((dir / "list.json").string()));
  ASSERT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
  EXPECT_EQ(SceneManager::GetSceneEntry(0)->name, "Launch");
  EXPECT_EQ(SceneManager::GetSceneEntry(1)->name, "Other");
  ASSERT_TRUE(SceneManager::LoadScene(0));
  EXPECT_NE(GameObject::Find("FromFile"), nullptr);

  EXPECT_FALSE(SceneManager::LoadSceneListFile((dir / "bad.json").string()));
  EXPECT_FALSE(SceneManager::LoadSceneListFile((dir / "missing.json").string()));
  EXPECT_EQ(logs.Errors().size(), 2u);
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);  // the list it had is kept
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
