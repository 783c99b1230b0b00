/*
 * Tests the Lua environment itself: running text, loading modules, globals and table handles,
 * tracebacks, and its lifetime and upkeep. Most tests use the fixture's environment, which has to
 * stay usable after each script error. The probe functions let a script act on its surroundings
 * while it runs: ask for the current traceback, write to the logger, or destroy the environment it
 * runs in.
 */
#include "src/lua/binding/LuaEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "src/core/Logger.h"
#include "src/lua/binding/LuaErrors.h"
#include "tests/src/lua/binding/LuaBindingFixture.h"

namespace probe {

// An environment that a script can destroy from inside.
std::unique_ptr<LuaEnv> doomed;
struct Doom {
  // Called from a script that runs in `doomed`, so the environment is released while its own
  // DoString is still on the call stack.
  static void Now() { doomed.reset(); }
};

struct Tracer {
  // What the logger's stack-trace source gives while a script calls C++.
  static std::string Trace() { return LuaErrors::CurrentTraceback(); }
  static void LogHere() { Logger::LogStackTrace("here"); }
};

// Follows the Lua C function convention: the returned 1 is the number of results on top of the
// stack. `lua_setfield` finds the table at -2, below the 42, and pops the number, which leaves the
// table on top.
int OpenAnswerModule(lua_State* L) {
  lua_createtable(L, 0, 1);
  lua_pushinteger(L, 42);
  lua_setfield(L, -2, "answer");
  return 1;
}

}  // namespace probe

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<probe::Tracer>("Probes", "Tracer")
      .Static()
      .Method("Trace", &probe::Tracer::Trace)
      .Method("LogHere", &probe::Tracer::LogHere);
  ClassBuilder<probe::Doom>("Probes", "Doom").Static().Method("Now", &probe::Doom::Now);
}

namespace tolva::test {
namespace {

using engine::Value;

class LuaEnvTest : public LuaBindingTest {};

TEST_F(LuaEnvTest, DoStringReturnsValuesOrTheErrorWithChunkLineAndTraceback) {
  LuaCallResult r = env.DoString("return 1 + 1, 'two'");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_EQ(r.values[0].AsInteger(), 2);

  LuaCallResult failed = env.DoString("local t = nil\nlocal x = t.field", "chunk");
  EXPECT_FALSE(failed.ok);
  // `rfind` with position 0 can match only at the start, so this tests for a prefix. A plain chunk
  // name is shown as [string "chunk"], while one with a leading "@", as below, is shown as a file
  // path.
  EXPECT_EQ(failed.error.message.rfind("[string \"chunk\"]:2: attempt to index a nil value", 0), 0u)
      << failed.error.message;
  EXPECT_NE(failed.error.Text().find("stack traceback:"), std::string::npos);

  LuaCallResult syntax = env.DoString("this is not lua", "@scripts/bad.lua");
  EXPECT_FALSE(syntax.ok);
  EXPECT_EQ(syntax.error.message.rfind("scripts/bad.lua:1:", 0), 0u) << syntax.error.message;
  // The environment goes on after errors.
  EXPECT_EQ(Eval("40 + 2").AsInteger(), 42);
}

TEST_F(LuaEnvTest, RequireConsultsTheScriptLoadersAndTheirPathNamesTheChunk) {
  std::vector<std::string> asked;
  // A loader returns the source, or nullopt when it doesn't have the module. It may also rewrite
  // `path`, and the new text then names the chunk in error messages.
  env.AddLoader([&asked](std::string& path) -> std::optional<std::string> {
    asked.push_back(path);
    if (path == "Game.Main") {
      path = "Game/Main.lua";
      return std::string("local M = {}\nfunction M.hello() return 'hi' end\nfunction M.fail() error('inside') end\n"
                         "return M");
    }
    if (path == "Game.Throws") throw std::runtime_error("loader broke");
    if (path == "Game.Bad") return std::string("not lua at all");
    return std::nullopt;
  });
  EXPECT_EQ(Eval("require('Game.Main').hello()").AsString(), "hi");
  EXPECT_EQ(ErrorOf("require('Game.Main').fail()").rfind("Game/Main.lua:3: inside", 0), 0u);
  // Loaded once.
  Run("require('Game.Main')");
  // Three requires have run by now, but the loader was asked once. This has to come before the
  // failing names below, which are recorded too.
  EXPECT_EQ(asked, (std::vector<std::string>{"Game.Main"}));

  EXPECT_NE(ErrorOf("require('Game.Missing')").find("no script loader has 'Game.Missing'"), std::string::npos);
  EXPECT_NE(ErrorOf("require('Game.Throws')").find("loader broke"), std::string::npos);
  EXPECT_NE(ErrorOf("require('Game.Bad')").find("error loading module 'Game.Bad'"), std::string::npos);
}

TEST_F(LuaEnvTest, NativeModulesOpenThroughRequire) {
  env.RegisterModule("answer", &probe::OpenAnswerModule);
  EXPECT_EQ(Eval("require('answer').answer").AsInteger(), 42);
  // The open function builds a new table on each call, so equal results mean that it ran once and
  // the module was kept.
  EXPECT_TRUE(Eval("require('answer') == require('answer')").AsBool());
}

TEST_F(LuaEnvTest, GlobalsReadAndWriteAsValuesAndTablesAsHandles) {
  ASSERT_TRUE(env.SetGlobal("speed", Value(2.5)));
  EXPECT_DOUBLE_EQ(Eval("speed * 2").AsNumber(), 5.0);
  Run("name = 'hero'");
  EXPECT_EQ(env.GetGlobal("name").AsString(), "hero");
  EXPECT_TRUE(env.GetGlobal("undefined").IsNil());

  // A private script table whose missing names fall through to the globals.
  LuaTable scope = env.NewTable();
  LuaTable meta = env.NewTable();
  // `__index` serves only reads of missing names. `name` is therefore found in the globals, while
  // the assignment `mine = 1` stays in `scope`.
  ASSERT_TRUE(meta.Set("__index", env.Globals()));
  ASSERT_TRUE(scope.SetMetatable(meta));
  ASSERT_TRUE(scope.Set("self", Value("me")));
  LuaCallResult r = env.DoString("local seen = name .. '/' .. self; mine = 1; return seen", "chunk", scope);
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(r.first().AsString(), "hero/me");
  EXPECT_EQ(scope.Get("mine").AsInteger(), 1);
  EXPECT_TRUE(env.GetGlobal("mine").IsNil());
  // Pushed back into Lua the handle is the table itself.
  ASSERT_TRUE(env.SetGlobal("scope", scope.ToValue()));
  EXPECT_EQ(Eval("scope.mine").AsInteger(), 1);
}

TEST_F(LuaEnvTest, TheLoggerTraceIsTheLuaTracebackWhileAScriptRuns) {
  std::string trace = Eval("(function() return Probes.Tracer.Trace() end)()").AsString();
  EXPECT_NE(trace.find("stack traceback:"), std::string::npos);
  EXPECT_NE(trace.find("test.lua:1:"), std::string::npos) << trace;
  // Outside a running script there is no Lua stack to describe, so the trace is empty.
  EXPECT_EQ(LuaErrors::CurrentTraceback(), "");

  Run("\nProbes.Tracer.LogHere()");
  std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("here\r\nstack traceback:", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("test.lua:2:"), std::string::npos) << errors[0];
  Logger::ResetForTests();
}

TEST_F(LuaEnvTest, AnEnvironmentDestroyedByItsOwnScriptStaysOpenUntilTheScriptEnds) {
  probe::doomed = std::make_unique<LuaEnv>();
  // Taken before the call because `doomed` is empty once the script has run.
  LuaEnv* raw = probe::doomed.get();
  // The loop allocates and fills a table after the environment was released, which works only
  // while the Lua state is still open. A result of 100 shows that the script ran to its end.
  LuaCallResult r = raw->DoString("Probes.Doom.Now(); local t = {} for i = 1, 100 do t[i] = i end; return #t");
  EXPECT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(r.first().AsInteger(), 100);
  EXPECT_TRUE(log.Contains("closed from inside its own script code"));
}

TEST_F(LuaEnvTest, MaintenanceReleasesDroppedHandlesAndSurvivesFailingFinalizers) {
  Run("function f() end");
  auto registrySize = [this] { return lua_rawlen(env.state(), LUA_REGISTRYINDEX); };
  env.GetGlobalFunction("f");
  env.Tick();
  // Measured after one handle was fetched and dropped, so that anything the first round sets up
  // isn't counted as growth.
  size_t before = registrySize();
  for (int i = 0; i < 100; ++i) {
    LuaFunction handle = env.GetGlobalFunction("f");
    ASSERT_TRUE(handle.alive());
    handle = LuaFunction();
    env.Tick();
  }
  // One reference left behind per round would add about 100 entries; the margin of 2 is far below
  // that.
  EXPECT_LE(registrySize(), before + 2);

  Run("setmetatable({}, {__gc = function() error('finalizer failed') end})");
  // The table is garbage at once, but its finalizer runs only when the collector reaches it. The
  // loop ticks until the message appears, with a limit so that a failure can't hang the test.
  for (int i = 0; i < 100000 && !log.Contains("finalizer failed"); ++i) env.Tick();
  EXPECT_TRUE(log.Contains("finalizer failed"));
  EXPECT_EQ(Eval("1 + 1").AsInteger(), 2);
}

}  // namespace
}  // namespace tolva::test
