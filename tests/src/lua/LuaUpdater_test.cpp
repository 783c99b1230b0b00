/*
 * Checks the component that calls the global Lua functions Update, LateUpdate and FixedUpdate as
 * the world steps. OnInit or Restart looks the globals up and stores handles, so a script must
 * define its functions before that call; frames then use the handles, not the names. An empty
 * handle is skipped, an error is logged without unbinding, and OnDispose clears the handles. The
 * last tests release a handle while its own function is still running.
 */
#include "src/lua/LuaUpdater.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "src/lua/binding/LuaEnvCore.h"
#include "tests/support/LogCapture.h"

namespace {

class LuaUpdaterTest : public ::testing::Test {
 protected:
  // Adds the component but binds nothing; each test still has to call OnInit or Restart with its
  // environment.
  LuaUpdater* MakeUpdater() {
    go_ = engine::GameObject::Create("LuaManager");
    return go_->AddComponent<LuaUpdater>();
  }
  std::string Global(const char* name) { return env_.GetGlobal(name).ToString(); }

  engine::World world_;
  LuaEnv env_;
  engine::Ref<engine::GameObject> go_;
};

TEST_F(LuaUpdaterTest, CallsTheBoundGlobalsEachFrame) {
  ASSERT_TRUE(env_.DoString("updates, lates, fixeds = 0, 0, 0\n"
                            "function Update(dt, unscaled) updates = updates + 1; lastDt = dt; lastU = unscaled end\n"
                            "function LateUpdate(...) lates = lates + 1; lateArgs = select('#', ...) end\n"
                            "function FixedUpdate(dt) fixeds = fixeds + 1; fixedDt = dt end")
                  .ok);
  LuaUpdater* updater = MakeUpdater();
  updater->OnInit(&env_);
  tolva::test::LogCapture log;
  // Three frames give exactly three updates and late updates. Fixed updates follow their own step,
  // so their number is only required not to be zero.
  world_.StepFrames(3, 0.05);
  EXPECT_EQ(Global("updates"), "3");
  EXPECT_EQ(Global("lates"), "3");
  // select('#', ...) counts nil arguments too, so 0 means LateUpdate was passed nothing at all.
  EXPECT_EQ(Global("lateArgs"), "0");
  EXPECT_NE(Global("fixeds"), "0");
  EXPECT_NEAR(env_.GetGlobal("lastDt").AsNumber(), 0.05, 1e-4);
  EXPECT_NEAR(env_.GetGlobal("lastU").AsNumber(), 0.05, 1e-4);
  EXPECT_GT(env_.GetGlobal("fixedDt").AsNumber(), 0.0);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LuaUpdaterTest, MissingGlobalsStayUnboundAndSilent) {
  ASSERT_TRUE(env_.DoString("updates = 0\nfunction Update() updates = updates + 1 end").ok);
  LuaUpdater* updater = MakeUpdater();
  // Restart binds on a new updater as well, with no OnInit before it.
  updater->Restart(&env_);
  EXPECT_TRUE(updater->luaUpdate);
  EXPECT_FALSE(updater->luaLateUpdate);
  EXPECT_FALSE(updater->luaFixedUpdate);
  tolva::test::LogCapture log;
  world_.StepFrames(2);
  EXPECT_EQ(Global("updates"), "2");
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(LuaUpdaterTest, ErrorsAreLoggedEveryFrameAndKeepTheBinding) {
  ASSERT_TRUE(env_.DoString("function Update() error('upd') end\nfunction LateUpdate() error('late') end").ok);
  LuaUpdater* updater = MakeUpdater();
  updater->Restart(&env_);
  tolva::test::LogCapture log;
  world_.StepFrames(2);
  std::vector<std::string> errors = log.Errors();
  // Two frames with two failing functions give four entries, in the order Update, LateUpdate,
  // Update, LateUpdate.
  ASSERT_EQ(errors.size(), 4u);
  // rfind with position 0 checks the prefix only. The traceback follows the message's line break
  // and its text isn't fixed here.
  EXPECT_EQ(errors[0].rfind("luaUpdate err : [string \"chunk\"]:1: upd\n", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("stack traceback"), std::string::npos);
  EXPECT_EQ(errors[1].rfind("luaLateUpdate err : ", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2].rfind("luaUpdate err : ", 0), 0u);
  EXPECT_TRUE(updater->luaUpdate);
}

TEST_F(LuaUpdaterTest, AHandleGivenAnotherFunctionCallsThatOneFromTheNextFrame) {
  ASSERT_TRUE(env_.DoString("a, b = 0, 0\nfunction Update() a = a + 1 end\nfunction Other(dt) b = b + dt end").ok);
  LuaUpdater* updater = MakeUpdater();
  updater->Restart(&env_);
  world_.StepFrames(1, 0.25);
  // Replaces the handle directly while the global Update stays defined. The next two frames call
  // Other, so a remains 1 and b becomes 2 * 0.25 = 0.5.
  updater->luaUpdate = env_.GetGlobalFunction("Other");
  world_.StepFrames(2, 0.25);
  EXPECT_EQ(Global("a"), "1");
  EXPECT_EQ(Global("b"), "0.5");
  // A function of a replaced environment is never called into.
  env_.MarkReplaced();
  world_.StepFrames(1, 0.25);
  // Reads the global through the Lua API, so the check doesn't depend on how GetGlobal treats a
  // replaced environment. The value pushed here is popped below to leave the stack as it was.
  lua_getglobal(env_.state(), "b");
  EXPECT_EQ(lua_tonumber(env_.state(), -1), 0.5);
  lua_pop(env_.state(), 1);
}

TEST_F(LuaUpdaterTest, DisposeUnbindsEverything) {
  ASSERT_TRUE(env_.DoString("updates = 0\nfunction Update() updates = updates + 1 end").ok);
  LuaUpdater* updater = MakeUpdater();
  updater->Restart(&env_);
  updater->OnDispose();
  EXPECT_FALSE(updater->luaUpdate);
  world_.StepFrames(2);
  EXPECT_EQ(Global("updates"), "0");
}

TEST_F(LuaUpdaterTest, AScriptDisposingTheUpdaterFromItsOwnUpdateEndsThatCallCleanly) {
  // The function gives up its own handle and forces a collection, then still has a statement to
  // run. "after" shows that the call reached its end, and the count of 1 that the second frame
  // found nothing bound.
  ASSERT_TRUE(env_.DoString("updates = 0\n"
                            "function Update() updates = updates + 1; updater:OnDispose(); collectgarbage() "
                            "after = 'ran' end")
                  .ok);
  LuaUpdater* updater = MakeUpdater();
  ASSERT_TRUE(env_.SetGlobal("updater", engine::Value(updater)));
  updater->Restart(&env_);
  tolva::test::LogCapture log;
  world_.StepFrames(2);
  EXPECT_EQ(Global("updates"), "1");
  EXPECT_EQ(Global("after"), "ran");
  EXPECT_FALSE(updater->luaUpdate);
  EXPECT_TRUE(log.Errors().empty());
}

// The released hook's thread is dropped from the registry while its call is
// still running on it: the collector must not take it from under the call.
TEST_F(LuaUpdaterTest, AHookReleasedDuringItsCallKeepsItsThreadUntilTheCallEnds) {
  // A lambda can become a plain Lua C function only if it captures nothing, so the pointer has to
  // be static. It is assigned separately so that a repeated run gets the core of its own
  // environment.
  static LuaEnvCore* core = nullptr;
  core = env_.core().get();
  // Lets the script carry out the pending releases at a chosen moment, in the middle of the call
  // whose handle was just released.
  lua_register(env_.state(), "dropReleased", [](lua_State* L) {
    core->ProcessReleases(L);
    return 0;
  });
  // The collection runs in a coroutine, which marks only itself as running.
  ASSERT_TRUE(env_.DoString("function Update() updater:OnDispose()\n"
                            "  coroutine.wrap(function() dropReleased(); collectgarbage() end)()\n"
                            "  local t = {} for i = 1, 20000 do t[i] = {i} end\n"
                            "  collectgarbage(); total = #t end")
                  .ok);
  LuaUpdater* updater = MakeUpdater();
  ASSERT_TRUE(env_.SetGlobal("updater", engine::Value(updater)));
  updater->Restart(&env_);
  tolva::test::LogCapture log;
  world_.StepFrames(2);
  // Building 20000 small tables after the collection would reuse memory freed too early; the full
  // count shows that the call's own thread and locals came through.
  EXPECT_EQ(Global("total"), "20000");
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
