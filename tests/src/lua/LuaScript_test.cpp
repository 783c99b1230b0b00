/*
 * Checks the component that runs one Lua script per game object. Awake loads the module named by
 * LuaPath, with the injections already in place, into a table of its own, and binds the lifecycle
 * functions the script defined; the world's steps and the component's enabling and destruction
 * then call them. Scripts come from the path map and asset cache, and all run in the LuaManager's
 * one environment. Tests follow the calls through a global trace string, the script's table or the
 * log.
 */
#include "src/lua/LuaScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/lua/LuaManager.h"
#include "src/lua/OrrinEngineObjectExtention.h"
#include "tests/support/LogCapture.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::GameObject;
using engine::Ref;

// Scripts write into their own table, so the helper names _G explicitly to build a trace the test
// can read as a global.
const char* kTrace = "local function trace(s) _G.trace = (_G.trace or '') .. s end\n";

class LuaScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundles_ = AssetBundleManager::Instance();
    bundles_->assetsPathMapping = std::make_shared<AssetsPathMapping>();
    lua_ = LuaManager::Instance();
  }

  // The path has to match what the loader makes of "Scripts." plus the module name. Tests may add
  // several scripts before attaching the first, so Initialize must keep the earlier mappings.
  void AddScript(const std::string& module, const std::string& text) {
    std::string packagePath = "Lua/Scripts/" + module + ".lua.bytes";
    bundles_->assetsPathMapping->Initialize("lua.assetbundle," + packagePath + "\n");
    bundles_->AddAssetCache(packagePath, Ref<engine::Object>(new engine::TextAsset(packagePath, text)));
  }

  // Added at run time the way scripts do it: path and injections first, then Awake.
  LuaScript* Attach(const std::string& module, std::vector<Injection> injections = {}) {
    Ref<GameObject> go = GameObject::Create(module);
    objects_.push_back(go);
    LuaScript* script = go->AddComponent<LuaScript>();
    script->LuaPath = "Scripts." + module;
    script->injections = std::move(injections);
    script->Awake();
    return script;
  }

  std::string Global(const char* name) { return lua_->luaEnv->GetGlobal(name).ToString(); }

  engine::World world_;
  AssetBundleManager* bundles_ = nullptr;
  LuaManager* lua_ = nullptr;
  // Declared last, so these references are released first, while the world still exists.
  std::vector<Ref<GameObject>> objects_;
};

TEST_F(LuaScriptTest, WithoutAPathNothingRunsAndDestructionLogsTheSignLine) {
  tolva::test::LogCapture log;
  Ref<GameObject> go = GameObject::Create("Empty");
  LuaScript* script = go->AddComponent<LuaScript>();
  EXPECT_FALSE(script->Table());
  world_.Step();
  engine::Object::DestroyImmediate(go.raw());
  // The line of 36 signs is logged on destruction even though no script was ever loaded, and it
  // must be the only error.
  EXPECT_EQ(log.Errors(), std::vector<std::string>{std::string(36, '>')});
}

TEST_F(LuaScriptTest, ScriptsWriteIntoTheirOwnTablesAndReadGlobalsThrough) {
  lua_->SafeDoString("shared = 'global'");
  // The script reads "shared" from the globals, while its own assignments stay in its table.
  // self.LuaPath already shows the rewritten form, so the path is changed before the chunk runs.
  AddScript("A", "counter = 1\nseen = shared\nmyPath = self.LuaPath");
  AddScript("B", "seenCounter = counter");
  tolva::test::LogCapture log;
  LuaScript* a = Attach("A");
  LuaScript* b = Attach("B");
  EXPECT_TRUE(log.Contains("LOAD luaScript:Scripts/A.lua"));
  EXPECT_EQ(a->LuaPath, "Scripts/A.lua");
  EXPECT_EQ(a->Table().Get("counter").ToString(), "1");
  EXPECT_EQ(a->Table().Get("seen").ToString(), "global");
  EXPECT_EQ(a->Table().Get("myPath").ToString(), "Scripts/A.lua");
  // Neither the other script nor the globals see A's counter.
  EXPECT_TRUE(b->Table().Get("seenCounter").IsNil());
  EXPECT_TRUE(lua_->luaEnv->GetGlobal("counter").IsNil());
}

TEST_F(LuaScriptTest, TheLaterOfTwoInjectionsWithOneNameWins) {
  AddScript("Inject", "targetName = target.name");
  Ref<GameObject> first = GameObject::Create("First");
  Ref<GameObject> second = GameObject::Create("Second");
  // The script reads target.name at its top level, so the injections must be set before the chunk
  // runs; the second entry overwrites the first.
  LuaScript* script = Attach("Inject", {{"target", first}, {"target", second}});
  EXPECT_EQ(script->Table().Get("targetName").ToString(), "Second");
}

TEST_F(LuaScriptTest, LifecycleFunctionsFollowTheComponent) {
  AddScript("Life", std::string(kTrace) +
                        "function LuaAwake() trace('A') end\n"
                        "function LuaOnEnable() trace('E') end\n"
                        "function LuaStart() trace('S') end\n"
                        "function LuaUpdate() trace('U') end\n"
                        "function LuaLateUpdate() trace('L') end\n"
                        "function LuaOnDisable() trace('D') end\n"
                        "function LuaOnDestroy() trace('X') end\n");
  LuaScript* script = Attach("Life");
  // LuaAwake runs inside Attach, before any frame. There is no E here or after the first step:
  // LuaOnEnable shows up only when the component is switched on again.
  EXPECT_EQ(Global("trace"), "A");
  world_.Step();
  // One step calls LuaStart, LuaUpdate and LuaLateUpdate, in that order.
  EXPECT_EQ(Global("trace"), "ASUL");
  script->set_enabled(false);
  script->set_enabled(true);
  EXPECT_EQ(Global("trace"), "ASULDE");
  tolva::test::LogCapture log;
  engine::Object::DestroyImmediate(script->gameObject());
  // Destroying an enabled component disables it first, so D comes before X.
  EXPECT_EQ(Global("trace"), "ASULDEDX");
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LuaScriptTest, ALifecycleErrorIsLoggedAndTheFunctionStaysBound) {
  AddScript("Fails", std::string(kTrace) + "function LuaUpdate() trace('U') error('boom') end");
  Attach("Fails");
  tolva::test::LogCapture log;
  world_.StepFrames(2);
  // The trace is written before the error is raised, so two letters show that the function was
  // called again in the frame after its failure.
  EXPECT_EQ(Global("trace"), "UU");
  EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(LuaScriptTest, AMissingScriptLeavesTheComponentWithoutHandles) {
  tolva::test::LogCapture log;
  Ref<GameObject> go = GameObject::Create("Missing");
  LuaScript* script = go->AddComponent<LuaScript>();
  script->LuaPath = "Scripts.Nowhere";
  // Awake passes the load failure on to its caller, and the component must still survive the step
  // below.
  EXPECT_ANY_THROW(script->Awake());
  EXPECT_TRUE(log.Contains("MapAssetPath failed : Lua/Scripts/Nowhere.lua.bytes"));
  world_.Step();  // nothing bound, nothing called
}

TEST_F(LuaScriptTest, AReplacedEnvironmentIsNeverCalledAgain) {
  // The object's name shows each call, also once the environment is dead.
  AddScript("Old", "function LuaUpdate() self.gameObject.name = self.gameObject.name .. 'U' end");
  LuaScript* script = Attach("Old");
  world_.Step();
  EXPECT_EQ(script->gameObject()->name(), "OldU");
  // The component keeps functions from the old environment, and has to notice the replacement by
  // itself and skip them without logging.
  lua_->Restart(true);
  tolva::test::LogCapture log;
  world_.StepFrames(2);
  EXPECT_EQ(script->gameObject()->name(), "OldU");
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(LuaScriptTest, IsNullSeesDestroyedObjects) {
  Ref<GameObject> go = GameObject::Create("Gone");
  EXPECT_FALSE(OrrinEngineObjectExtention::IsNull(go.raw()));
  EXPECT_TRUE(OrrinEngineObjectExtention::IsNull(nullptr));
  // Lua gets its own reference before the destruction, so the chunk below tests an object that
  // died while a script was holding it.
  lua_->luaEnv->SetGlobal("held", engine::Value(Ref<engine::Object>(go)));
  engine::Object::DestroyImmediate(go.raw());
  // The Ref still holds the object, so the pointer isn't null; IsNull has to recognise the
  // destroyed state.
  EXPECT_TRUE(OrrinEngineObjectExtention::IsNull(go.raw()));
  // The function is reachable both as a static call and as a method on the object itself.
  LuaCallResult r = lua_->luaEnv->DoString("return OrrinEngineObjectExtention.IsNull(held), held:IsNull()");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_EQ(r.values[0].ToString(), "True");
  EXPECT_EQ(r.values[1].ToString(), "True");
}

}  // namespace
