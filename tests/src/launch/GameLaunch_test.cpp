// tolva-test: threads
#include "src/launch/GameLaunch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/input/GestureService.h"
#include "engine/scene/SceneManager.h"
#include "engine/toolkit/FontManager.h"
#include "engine/toolkit/RichTextOptions.h"
#include "engine/toolkit/ToolkitConfig.h"
#include "engine/toolkit/ToolkitObjectFactory.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/audio/AudioManager.h"
#include "src/core/ChannelManager.h"
#include "src/core/GameHelp.h"
#include "src/core/Logger.h"
#include "src/core/LoggerHelper.h"
#include "src/core/UICompatibility.h"
#include "src/lua/LuaManager.h"
#include "src/platform/GameUtility.h"
#include "src/ui/MyGLoader.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorkerSteps.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::GameObject;
using GameChannel::ChannelManager;
using tolva::test::BundleFixture;
using tolva::test::LogCapture;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The scene the packer writes for an app without scenes of its own.
constexpr const char* kLaunchScene =
    "{\"objects\": [{\"name\": \"GameLaunch\", \"components\": [{\"type\": \"GameLaunch\"}]}]}\n";
// Records each run of the launcher module, and in which environment.
constexpr const char* kLauncher =
    "launches = (launches or 0) + 1\n"
    "LauncherMain = {}\n"
    "return LauncherMain\n";
// The root's name differs from "UIRoot" on purpose of the check: finding "UIRoot/Panel" later
// shows that the launch instantiated this template and renamed its root.
constexpr const char* kUIRoot = R"({"name": "FromTemplate", "children": [{"name": "Panel"}]})";

// An app folder as the packer lays it out: package "Test", built-in version
// 1.0.6, the launcher and script bundles and the UI root template.
class GameLaunchTest : public ::testing::Test {
 protected:
  // Logger and ChannelManager keep static state between tests, so both are reset before the app
  // folder is set up. The bundles added here reach the disk when a test calls WriteAll(), which
  // lets a test still change the setup first.
  void SetUp() override {
    Logger::ResetForTests();
    ChannelManager::Release();
    app_.Install();
    app_.AddBundle("lua.launcher.assetbundle", {{"Lua/Launcher/LauncherMain.lua.bytes", kLauncher}});
    app_.AddBundle("lua.assetbundle", {{"Lua/Main.lua.bytes", "return {}"}});
    app_.AddBundle("ui.prefab.assetbundle",
                   {{"UI/Prefab/UIRoot.prefab", kUIRoot, engine::AssetType::GameObjectTemplate}});
    SetBuiltInVersion("1.0.6");
    // The package name is read from a file during the launch; the unknown-channel test overwrites
    // this same file.
    BundleFixture::WriteFile(app_.StreamingBundlePath("package_name.bytes"), "Test");
    // The scene is given inline, and its one object carries the GameLaunch component, so loading
    // scene 0 is what starts the routine.
    engine::SceneManager::SetSceneList({{"Launch", "", kLaunchScene}});
  }
  void TearDown() override {
    // The manifest name is static as well and would otherwise carry the package name into later
    // tests.
    Manifest::SetManifestBundleName("");
    ChannelManager::Release();
    Logger::ResetForTests();
  }

  // The built-in version lies directly in the streaming assets folder, while the installed one has
  // the same file name in the persistent bundle folder. The launch compares the two.
  void SetBuiltInVersion(const std::string& v) {
    BundleFixture::WriteFile(app_.StreamingAssetsPath() + "/res_version.bytes", v);
  }
  std::string InstalledVersionPath() const { return app_.PersistentBundlePath("res_version.bytes"); }

  // The frame limit turns a launch that never finishes into a failed assertion instead of a
  // hanging test.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 5000) {
    return tolva::test::StepUntilWithWorker(world_, done, maxFrames);
  }
  // The count is a global of the current Lua environment: nil, taken as 0, until the launcher
  // module has run there, and back to that after LuaManager::Restart() makes a new environment.
  int Launches() const {
    LuaManager* lua = LuaManager::Instance();
    engine::Value v = lua->luaEnv->GetGlobal("launches");
    return v.IsNil() ? 0 : std::stoi(v.ToString());
  }
  // Loads the launch scene and steps until the routine has handed over to Lua.
  void RunLaunch(int expectedLaunches = 1) {
    ASSERT_TRUE(engine::SceneManager::LoadScene(0));
    // isStarted() can still be true from an earlier launch in the same environment, so a repeated
    // launch is recognised by its count. A caller that launches again passes the count it expects
    // to reach.
    ASSERT_TRUE(StepUntil([&] { return LuaManager::Instance()->isStarted() && Launches() >= expectedLaunches; }));
  }
  template <typename T>
  size_t CountOf() const {
    // Used to show that singletons and components are not duplicated by a launch.
    return world_.FindObjectsOfType<T>(true).size();
  }

  engine::World world_;
  BundleFixture app_{"Test"};
};

TEST_F(GameLaunchTest, FirstStartRunsEveryStepAndHandsOverToTheLauncher) {
  app_.WriteAll();
  LogCapture log;
  RunLaunch();

  // Engine and toolkit settings.
  EXPECT_TRUE(engine::Application::runInBackground());
  EXPECT_EQ(engine::Application::targetFrameRate(), 120);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  ASSERT_NE(engine::FontManager::GetFont("SimHei"), nullptr);
  // Fonts are registered under a family name that differs from the font's own name: the key is
  // "SimHei", the name "simhei".
  EXPECT_EQ(engine::FontManager::GetFont("SimHei")->name(), "simhei");
  ASSERT_NE(engine::FontManager::GetFont("Source Han Serif CN"), nullptr);
  // The cast succeeds if the toolkit's factory hands out the game's own loader class, which the
  // launch has to register.
  EXPECT_NE(dynamic_cast<MyGLoader*>(engine::ToolkitObjectFactory::NewLoader().raw()), nullptr);
  EXPECT_EQ(engine::ToolkitConfig::loaderErrorSign(), "ui://Common/ImgMissing");
  EXPECT_FALSE(engine::RichTextOptions::defaultLinkUnderline());

  // Version: the built-in one is written and becomes the installed one.
  EXPECT_EQ(GameUtility::SafeReadAllText(InstalledVersionPath()).value_or("<none>"), "1.0.6");
  EXPECT_EQ(ChannelManager::instance().appVersion, "1.0.6");
  // Package name, managers, resident bundles, UI root, launcher.
  EXPECT_EQ(ChannelManager::instance().packageName(), "Test");
  EXPECT_EQ(AssetBundleManager::ManifestBundleName(), "Test");
  AssetBundleManager* bundles = AssetBundleManager::Instance();
  EXPECT_TRUE(bundles->IsAssetBundleResident("lua.launcher.assetbundle"));
  EXPECT_TRUE(bundles->IsAssetBundleResident("lua.assetbundle"));
  EXPECT_TRUE(bundles->IsAssetBundleLoaded("lua.assetbundle"));
  GameObject* root = GameObject::Find("UIRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_NE(GameObject::Find("UIRoot/Panel"), nullptr);
  EXPECT_EQ(Launches(), 1);
  EXPECT_EQ(CountOf<LoggerHelper>(), 1u);
  EXPECT_EQ(CountOf<AudioManager>(), 1u);
  EXPECT_EQ(GameObject::Find("GameLaunch")->GetComponent<GameLaunch>()->luaManagerIsStartUp, true);

  // Timing lines, in order, as plain messages.
  const std::regex timing(R"((InitAppVersion|InitPackageName|AssetBundleManager Initialize|LuaManager StartHotfix) use \d+ms)");
  // The durations vary from run to run, so the step name alone is captured, and the list is
  // compared as a whole to check both the order and that no step is logged twice.
  std::vector<std::string> steps;
  for (const std::string& line : log.Texts(engine::LogType::Log)) {
    std::smatch m;
    if (std::regex_match(line, m, timing)) steps.push_back(m[1]);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"InitAppVersion", "InitPackageName", "AssetBundleManager Initialize",
                                             "LuaManager StartHotfix"}));
  // The message is evaluated just on failure, so front() is not reached on an empty list.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(GameLaunchTest, VersionStepKeepsOrWipesTheDownloadedResources) {
  struct Case {
    std::string installed;
    std::string builtIn;
    bool wiped;
    std::string appVersion;
  };
  const std::vector<Case> cases = {
      {"1.0.5", "1.0.6", true, "1.0.5"},   // the build is newer: downloads are stale
      {"1.0.7", "1.0.6", false, "1.0.7"},  // updated beyond the build
      {"1.0.6", "1.0.6", false, "1.0.6"},
      {"1.0.5", "", false, "1.0.5"},  // unreadable built-in version: never newer
  };
  app_.WriteAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed + " vs " + c.builtIn);
    // Drops the appVersion left by the previous row, so that the value checked below comes from
    // this launch.
    ChannelManager::Release();
    SetBuiltInVersion(c.builtIn);
    // SetBuiltInVersion("") has just written an empty file; removing it makes the version missing
    // altogether.
    if (c.builtIn.empty()) fs::remove(app_.StreamingAssetsPath() + "/res_version.bytes");
    BundleFixture::WriteFile(InstalledVersionPath(), c.installed);
    BundleFixture::WriteFile(app_.PersistentBundlePath("downloaded.assetbundle"), "bytes");

    // All rows share one Lua environment, so the count keeps growing and the target is one more
    // than the present value.
    RunLaunch(Launches() + 1);
    EXPECT_EQ(fs::exists(app_.PersistentBundlePath("downloaded.assetbundle")), !c.wiped);
    EXPECT_EQ(fs::exists(InstalledVersionPath()), !c.wiped);
    EXPECT_EQ(ChannelManager::instance().appVersion, c.appVersion);
  }
}

TEST_F(GameLaunchTest, WithoutAPersistentFolderNothingOutsideItIsTouched) {
  app_.WriteAll();
  const fs::path cwd = fs::current_path();
  // With an empty persistent path, "AssetBundles/res_version.bytes" would resolve against the
  // working directory. The decoy there holds the older version 1.0.1, so a launch that took it for
  // the installed one would wipe it.
  fs::create_directories(app_.root() + "/cwd/AssetBundles");
  BundleFixture::WriteFile(app_.root() + "/cwd/AssetBundles/res_version.bytes", "1.0.1");
  fs::current_path(app_.root() + "/cwd");
  engine::Application::SetPersistentDataPath("");
  LogCapture log;
  RunLaunch();
  // Restored before the checks. An assertion that fails inside RunLaunch() leaves just that
  // helper, so this line is still reached.
  fs::current_path(cwd);
  EXPECT_EQ(GameUtility::SafeReadAllText(app_.root() + "/cwd/AssetBundles/res_version.bytes").value_or(""), "1.0.1");
  EXPECT_EQ(ChannelManager::instance().appVersion, "1.0.6");
  EXPECT_TRUE(log.Contains("no persistent-data folder"));
}

TEST_F(GameLaunchTest, ExistingUIRootIsKeptAndAMissingTemplateIsLogged) {
  app_.WriteAll();
  engine::Ref<GameObject> existing = GameObject::Create("UIRoot");
  // Loading the launch scene would otherwise destroy this object before the routine looks for it.
  engine::Object::DontDestroyOnLoad(existing.raw());
  RunLaunch();
  // Find() returns a single object, so a second root would go unnoticed; this collects all objects
  // of that name.
  std::vector<GameObject*> roots;
  for (GameObject* go : world_.AllObjects(true))
    if (go->name() == "UIRoot") roots.push_back(go);
  EXPECT_EQ(roots, std::vector<GameObject*>{existing.raw()});

  // Without the template the launcher still starts.
  engine::Object::DestroyImmediate(existing.raw());
  // This app folder lacks the UI bundle, and installing it replaces the fixture's folder for the
  // second launch.
  BundleFixture other("Test");
  other.Install();
  other.AddBundle("lua.launcher.assetbundle", {{"Lua/Launcher/LauncherMain.lua.bytes", kLauncher}});
  other.AddBundle("lua.assetbundle", {{"Lua/Main.lua.bytes", "return {}"}});
  other.WriteAll();
  BundleFixture::WriteFile(other.StreamingAssetsPath() + "/res_version.bytes", "1.0.6");
  BundleFixture::WriteFile(other.StreamingBundlePath("package_name.bytes"), "Test");
  LogCapture log;
  RunLaunch(Launches() + 1);
  EXPECT_EQ(GameObject::Find("UIRoot"), nullptr);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"LoadAssetAsync uirootPrefabPath err : UI/Prefab/UIRoot.prefab"});
}

TEST_F(GameLaunchTest, SecondPassReusesTheManagersAndLoadsTheLauncherAgain) {
  app_.WriteAll();
  RunLaunch();
  LuaManager* lua = LuaManager::Instance();
  AssetBundleManager* bundles = AssetBundleManager::Instance();
  // Holding the first environment keeps its address from being reused, so the later inequality
  // really means a new one.
  std::shared_ptr<LuaEnv> first = lua->luaEnv;

  // Scene loaded again in the same environment: the module runs again there.
  RunLaunch(2);
  EXPECT_EQ(lua->luaEnv, first);

  // After an update: a new environment, whose isStarted is clear.
  lua->Restart(true);
  ASSERT_NE(lua->luaEnv, first);
  // The new environment has no `launches` yet, so the expected count is 1 again.
  RunLaunch(1);
  EXPECT_EQ(Launches(), 1);
  EXPECT_EQ(LuaManager::Instance(), lua);
  EXPECT_EQ(AssetBundleManager::Instance(), bundles);
  EXPECT_EQ(CountOf<LuaManager>(), 1u);
  EXPECT_EQ(CountOf<LoggerHelper>(), 1u);
  EXPECT_EQ(CountOf<AudioManager>(), 1u);
  EXPECT_EQ(CountOf<AssetBundleManager>(), 1u);
  EXPECT_EQ(CountOf<GameLaunch>(), 1u);
}

TEST_F(GameLaunchTest, UnknownChannelStopsTheRoutineWithOneError) {
  app_.WriteAll();
  BundleFixture::WriteFile(app_.StreamingBundlePath("package_name.bytes"), "no.such.channel");
  LogCapture log;
  // RunLaunch() doesn't fit here, since it waits for a start that never comes.
  ASSERT_TRUE(engine::SceneManager::LoadScene(0));
  ASSERT_TRUE(StepUntil([&] { return !log.Errors().empty(); }));
  // Thirty more frames give a routine that had gone on the time to log a second error or start
  // Lua.
  world_.StepFrames(30);
  EXPECT_FALSE(LuaManager::Instance()->isStarted());
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("no.such.channel"), std::string::npos);
  // The failing step still logs its time, while the next step's line must be absent.
  EXPECT_TRUE(log.Contains("InitPackageName use "));
  EXPECT_FALSE(log.Contains("AssetBundleManager Initialize use "));
}

TEST_F(GameLaunchTest, LaunchSceneComponentsAreReachableByName) {
  // This scene has no GameLaunch component, so no launch runs and the bundles need not be written.
  engine::SceneManager::SetSceneList({{"Launch", "",
                                       R"({"objects": [{"name": "Help", "components": [{"type": "GameHelp"},
                                           {"type": "UICompatibility"}]}]})"}});
  LogCapture log;
  ASSERT_TRUE(engine::SceneManager::LoadScene(0));
  GameObject* help = GameObject::Find("Help");
  ASSERT_NE(help, nullptr);
  EXPECT_NE(help->GetComponent<GameHelp>(), nullptr);
  ASSERT_NE(help->GetComponent<UICompatibility>(), nullptr);
  help->GetComponent<UICompatibility>()->SetCompatibility(true);
  EXPECT_TRUE(engine::GestureService::uiCompatibility());
  // Checks the way back and leaves the static flag off for later tests.
  help->GetComponent<UICompatibility>()->SetCompatibility(false);
  EXPECT_FALSE(engine::GestureService::uiCompatibility());
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
