/*
 * Checks the time limit on Lua code: Set stores a deadline, Install puts a debug hook on a Lua
 * state, and code still running when the time has passed fails with kMessage. The deadline belongs
 * to no single environment, so Set has to come before Install or before the manager builds its
 * environment; without a deadline Install adds no hook.
 */
#include "src/lua/LuaDeadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/world/World.h"
#include "src/lua/LuaManager.h"
#include "src/lua/binding/LuaEnv.h"

namespace {

using namespace std::chrono_literals;
using Clock = LuaDeadline::Clock;

class LuaDeadlineTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a short deadline can't carry over into the next test of
  // the same process.
  void TearDown() override { LuaDeadline::Clear(); }
};

TEST_F(LuaDeadlineTest, CodeThatNeverReturnsIsStoppedOnceTheDeadlinePasses) {
  LuaDeadline::Set(Clock::now() + 200ms);
  LuaEnv env;
  LuaDeadline::Install(env.state());
  // Besides the plain loop, the cases catch the error with pcall and loop again, run in a separate
  // coroutine, and loop inside a metamethod.
  const char* loops[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
      "local co = coroutine.wrap(function() while true do end end) co()",
      "local t = setmetatable({}, {__index = function(t, k) while true do end end}) return t.x",
  };
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    const auto start = Clock::now();
    LuaCallResult result = env.DoString(loop, "loop");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.Text().find(LuaDeadline::kMessage), std::string::npos) << result.error.Text();
    // The deadline is set once, so the first loop uses up the 200 ms and the later ones begin with
    // it already passed.
    EXPECT_LT(Clock::now() - start, 10s);
  }
  EXPECT_TRUE(LuaDeadline::passed());

  // Without the deadline the same environment runs on.
  LuaDeadline::Clear();
  // The sum is 100000 * 100001 / 2 = 5000050000, so the loop ran to its end.
  LuaCallResult after = env.DoString("local n = 0 for i = 1, 100000 do n = n + i end return n", "after");
  ASSERT_TRUE(after.ok) << after.error.Text();
  EXPECT_EQ(after.first().ToString(), "5000050000");
}

TEST_F(LuaDeadlineTest, OnlyADeadlineInstallsTheCheck) {
  LuaEnv env;
  LuaDeadline::Install(env.state());
  EXPECT_EQ(lua_gethook(env.state()), nullptr);  // a normal run pays nothing
  EXPECT_FALSE(LuaDeadline::passed());
}

TEST_F(LuaDeadlineTest, TheLuaManagerChecksItInEveryEnvironmentItMakes) {
  LuaDeadline::Set(Clock::now() + 100ms);
  engine::World world;
  LuaManager* manager = LuaManager::Instance();
  // A hook belongs to a Lua state, so the environment made by Restart(true) needs its own.
  EXPECT_NE(lua_gethook(manager->luaEnv->state()), nullptr);
  manager->Restart(true);  // the environment that replaces it, too
  LuaCallResult result = manager->luaEnv->DoString("while true do end", "loop");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.Text().find(LuaDeadline::kMessage), std::string::npos) << result.error.Text();
}

}  // namespace
