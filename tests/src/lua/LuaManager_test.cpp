/*
 * Drives LuaManager from the creation of its environment through loading, starting, hotfix and
 * restart. A module name goes through CustomLoader, which turns it into a package path, asks the
 * path map for it and then takes the text from the asset cache; both must be filled before a
 * script loads. LuaManager and AssetBundleManager are reached through Instance, so the fixture and
 * the code under test share the same objects. Most results are read back as Lua globals or as
 * captured log lines.
 */
#include "src/lua/LuaManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/lua/LuaUpdater.h"
#include "tests/support/LogCapture.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::Ref;

// Scripts reach the loader only through the path map and the asset cache,
// as a loaded script bundle leaves them.
class LuaManagerTest : public ::testing::Test {
 protected:
  // Starts each test with an empty path map, so a script resolves only once the test has mapped
  // it.
  void SetUp() override {
    bundles_ = AssetBundleManager::Instance();
    bundles_->assetsPathMapping = std::make_shared<AssetsPathMapping>();
  }

  // The map line has the form "bundle,package path". The cache key must be the same package path,
  // or the loader would find the mapping but no text.
  void AddScript(const std::string& packagePath, const std::string& text) {
    bundles_->assetsPathMapping->Initialize("lua.assetbundle," + packagePath + "\n");
    bundles_->AddAssetCache(packagePath, Ref<engine::Object>(new engine::TextAsset(packagePath, text)));
  }

  std::string Global(const std::string& name) { return LuaManager::Instance()->luaEnv->GetGlobal(name).ToString(); }

  // As a member it is constructed before SetUp runs, so a world exists before the first Instance
  // call.
  engine::World world_;
  AssetBundleManager* bundles_ = nullptr;
};

TEST_F(LuaManagerTest, CreationBuildsAnEnvironmentWithTheNativeModules) {
  // The capture has to begin before Instance, because creating the manager logs the line expected
  // below.
  tolva::test::LogCapture log;
  LuaManager* lua = LuaManager::Instance();
  ASSERT_TRUE(lua->luaEnv);
  EXPECT_EQ(lua->GetLuaEnv(), lua->luaEnv.get());
  EXPECT_EQ(lua->AssetbundleName(), "lua.assetbundle");
  EXPECT_FALSE(lua->isStarted());
  EXPECT_TRUE(log.Contains("InitLuaEnv not null!!!"));
  LuaCallResult r = lua->luaEnv->DoString(
      "return type(require('pb')) .. type(require('pack')) .. type(require('rapidjson'))");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(r.first().ToString(), "tabletabletable");
}

TEST_F(LuaManagerTest, LoadScriptRunsAModuleOnceAndReloadScriptRunsItAgain) {
  // The counter is a global, so it outlives the module's own run: two LoadScript calls leave it at
  // 1, and ReloadScript brings it to 2.
  AddScript("Lua/Launcher/LauncherMain.lua.bytes", "loads = (loads or 0) + 1\nLauncherMain = {}\nreturn LauncherMain");
  LuaManager* lua = LuaManager::Instance();
  lua->LoadScript("Launcher.LauncherMain");
  lua->LoadScript("Launcher.LauncherMain");
  EXPECT_EQ(Global("loads"), "1");
  lua->ReloadScript("Launcher.LauncherMain");
  EXPECT_EQ(Global("loads"), "2");
}

TEST_F(LuaManagerTest, LoaderAsksThePathMapForThePackagePath) {
  struct Case {
    std::string module;
    std::string packagePath;
    std::string chunkName;
  };
  // Dots become slashes and ".lua" is added to give the chunk name, then a folder and ".bytes"
  // complete the package path. Config modules live under a different folder, and a name that
  // already ends in ".lua" doesn't get a second one.
  const std::vector<Case> cases = {
      {"Launcher.LauncherMain", "Lua/Launcher/LauncherMain.lua.bytes", "Launcher/LauncherMain.lua"},
      {"Config.ItemDB", "aulgifnoc/Config/ItemDB.lua.bytes", "Config/ItemDB.lua"},
      {"Main.lua", "Lua/Main.lua.bytes", "Main.lua"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    tolva::test::LogCapture log;
    std::string path = c.module;
    // CustomLoader takes the name by reference and rewrites it to the chunk name, even when the
    // load fails. This is why path is set again before the second call.
    EXPECT_FALSE(LuaManager::CustomLoader(path));
    EXPECT_EQ(path, c.chunkName);
    EXPECT_TRUE(log.Contains("加载lua文件：" + c.module));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"MapAssetPath failed : " + c.packagePath});

    AddScript(c.packagePath, "return 7");
    log.Clear();
    path = c.module;
    std::optional<std::string> text = LuaManager::CustomLoader(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "return 7");
    EXPECT_TRUE(log.Errors().empty());
  }
}

TEST_F(LuaManagerTest, LoaderWantsTheBundleLoadedFirst) {
  // Stops the loader at its second step: the map knows the path but the cache has no text, which
  // gives a different message from a missing mapping.
  bundles_->assetsPathMapping->Initialize("lua.assetbundle,Lua/Main.lua.bytes\n");  // mapped, not cached
  tolva::test::LogCapture log;
  std::string path = "Main";
  EXPECT_FALSE(LuaManager::CustomLoader(path));
  EXPECT_EQ(log.Errors(), std::vector<std::string>{
                              "Load lua script failed : Lua/Main.lua.bytes, You should preload lua assetbundle first!!!"});
}

TEST_F(LuaManagerTest, SafeDoStringLogsTheStatementNotTheError) {
  LuaManager* lua = LuaManager::Instance();
  tolva::test::LogCapture log;
  lua->SafeDoString("error('secret detail')");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"SafeDoString Error : error('secret detail')"});
  log.Clear();
  lua->SafeDoString("x = 1");
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_EQ(Global("x"), "1");
}

TEST_F(LuaManagerTest, ModuleNamesCannotChangeTheStatement) {
  LuaManager* lua = LuaManager::Instance();
  // Holds a quote, a comment mark, a backslash, a line break and a control byte followed by a
  // digit. The literal is split because C++ would otherwise read the last 1 as part of the hex
  // escape; in Lua, too, a short decimal escape \1 followed by 1 would be read as \11.
  const std::string name = "a') hacked = true --\\\n\x01" "1";
  // Passing the name as a value keeps its bytes exact without quoting. The preload entry runs only
  // if LoadScript asks for precisely this name, so "named" proves that it arrived unchanged.
  lua->luaEnv->SetGlobal("modname", engine::Value(name));
  lua->luaEnv->DoString("package.preload[modname] = function() named = true end");
  lua->LoadScript(name);
  EXPECT_EQ(Global("named"), "True");
  EXPECT_TRUE(lua->luaEnv->GetGlobal("hacked").IsNil());
}

TEST_F(LuaManagerTest, RestartReplacesTheEnvironmentOnlyWhenAsked) {
  LuaManager* lua = LuaManager::Instance();
  lua->set_isStarted(true);
  lua->SafeDoString("kept = 1");
  // Keeps the old environment alive past the restart, so replaced() can be asked and the new one
  // can't turn up at the same address.
  std::shared_ptr<LuaEnv> first = lua->luaEnv;
  lua->Restart(false);
  EXPECT_EQ(lua->luaEnv, first);
  EXPECT_TRUE(lua->isStarted());

  lua->Restart(true);
  ASSERT_TRUE(lua->luaEnv);
  EXPECT_NE(lua->luaEnv, first);
  EXPECT_TRUE(first->replaced());
  EXPECT_FALSE(lua->isStarted());
  EXPECT_TRUE(lua->luaEnv->GetGlobal("kept").IsNil());
}

TEST_F(LuaManagerTest, WithoutAnEnvironmentNothingRuns) {
  LuaManager* lua = LuaManager::Instance();
  // Restart(true) replaces an environment but doesn't create one where there is none, so the
  // pointer is still empty afterwards.
  lua->luaEnv.reset();
  tolva::test::LogCapture log;
  lua->Restart(true);
  lua->StartGame();
  EXPECT_FALSE(lua->luaEnv);
  EXPECT_FALSE(lua->HasGameStart());
  // One line comes from Restart and one from StartGame. SafeDoString and OnInit run only after
  // this list is taken, and are held just to logging no errors.
  std::vector<std::string> lines = log.Texts(engine::LogType::Log);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_TRUE(line.ends_with("-- LuaEnv is NULL")) << line;
  lua->SafeDoString("x = 1");
  lua->OnInit();
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LuaManagerTest, StartGameSetsHasGameStartEvenWhenStartFails) {
  // The module itself loads and only its Start raises, so the single logged error is that of the
  // Start statement, and HasGameStart is true regardless.
  AddScript("Lua/GameMain.lua.bytes", "GameMain = { Start = function() error('boom') end }");
  LuaManager* lua = LuaManager::Instance();
  tolva::test::LogCapture log;
  lua->StartGame();
  EXPECT_TRUE(lua->HasGameStart());
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"SafeDoString Error : GameMain.Start()"});
}

TEST_F(LuaManagerTest, HotfixStartsAndRestarts) {
  // The doubled folder is right: the module is named "Lua.HotfixMain", and the loader puts its own
  // "Lua/" in front.
  AddScript("Lua/Lua/HotfixMain.lua.bytes",
            "runs = (runs or 0) + 1\n"
            "HotfixMain = { Start = function() starts = (starts or 0) + 1 end,"
            " Stop = function() stops = (stops or 0) + 1 end }");
  LuaManager* lua = LuaManager::Instance();
  // The first call loads and starts the module. The second, with true, also stops it and runs the
  // file again, which gives two runs, two starts and one stop.
  lua->StartHotfix(false);
  lua->StartHotfix(true);
  EXPECT_EQ(Global("runs"), "2");
  EXPECT_EQ(Global("starts"), "2");
  EXPECT_EQ(Global("stops"), "1");
}

TEST_F(LuaManagerTest, PausesAreForwardedOnlyOnceTheLauncherIsLoaded) {
  LuaManager* lua = LuaManager::Instance();
  lua->SafeDoString(
      "calls = ''\nLauncherMain = { OnApplicationPause = function() calls = calls .. 'P' end,"
      " OnApplicationFocus = function() calls = calls .. 'F' end }");
  // This pause and resume come before isStarted is set and are dropped, not kept for later: the
  // same pair below adds only "PF".
  world_.SetApplicationPaused(true);
  world_.SetApplicationPaused(false);
  EXPECT_EQ(Global("calls"), "");
  lua->set_isStarted(true);
  world_.SetApplicationPaused(true);
  world_.SetApplicationPaused(false);
  EXPECT_EQ(Global("calls"), "PF");
}

TEST_F(LuaManagerTest, OnInitLoadsCommonMainAndBindsTheUpdater) {
  // Defines Update alone, so the updater's late handle must remain empty while the update handle
  // is bound.
  AddScript("Lua/Common/Main.lua.bytes", "function Update(dt, unscaled) updates = (updates or 0) + 1 end");
  LuaManager* lua = LuaManager::Instance();
  lua->OnInit();
  ASSERT_TRUE(lua->luaUpdater);
  // The updater sits on the manager's own game object, and luaUpdater refers to that very
  // component.
  EXPECT_EQ(lua->gameObject()->GetComponent<LuaUpdater>(), lua->luaUpdater.raw());
  EXPECT_TRUE(lua->luaUpdater->luaUpdate);
  EXPECT_FALSE(lua->luaUpdater->luaLateUpdate);
  world_.StepFrames(2);
  EXPECT_EQ(Global("updates"), "2");
}

TEST_F(LuaManagerTest, ScriptsReachTheManager) {
  LuaManager* lua = LuaManager::Instance();
  // The chunk calls SafeDoString while it is itself running in the same environment, so the
  // manager has to allow nested execution.
  LuaCallResult r = lua->luaEnv->DoString(
      "local m = LuaManager.Instance\n"
      "m:SafeDoString('y = 2')\n"
      "m.isStarted = true\n"
      "return m.AssetbundleName, LuaManager.hotfixMainScriptName, m.HasGameStart");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 3u);
  EXPECT_EQ(r.values[0].ToString(), "lua.assetbundle");
  EXPECT_EQ(r.values[1].ToString(), "Lua.HotfixMain");
  EXPECT_FALSE(r.values[2].AsBool());
  EXPECT_EQ(Global("y"), "2");
  EXPECT_TRUE(lua->isStarted());
}

}  // namespace
