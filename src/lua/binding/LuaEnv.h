#pragma once
// LuaEnv: one Lua 5.3 environment with the engine and shell classes exported
// (see LuaClassExport for what scripts see, LuaConvert for how values cross).
//
//   LuaEnv env;                                  // standard libraries, every registered class
//   env.AddLoader([](std::string& path) -> std::optional<std::string> { ... });
//   env.RegisterModule("pack", luaopen_pack);    // require("pack")
//   LuaCallResult r = env.DoString("return 1 + 1", "chunk");
//   if (!r.ok) Logger::LogError(r.error.Text());
//   LuaFunction update = env.GetGlobalFunction("Update");
//   update.Call({dt, unscaledDt});
//   env.Tick();                                  // once per frame
//
// Nothing here throws on script errors: they come back as results with
// "file:line: message" and the traceback. Every call into Lua is protected.
//
// Replacing: MarkReplaced() is for a manager that starts a fresh environment
// without closing this one. Objects the old environment created keep working
// in C++, but no call into it is ever made again: its function handles,
// callbacks and routines are dead. Destroying the LuaEnv closes the state
// (handles that outlive it are dead too).
//
// While script code runs, the Logger's stack-trace source gives the current
// Lua traceback. Main thread only (handles may be dropped on any thread).
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/reflect/Value.h"
#include "src/lua/binding/LuaCallResult.h"
#include "src/lua/binding/LuaFunction.h"
#include "src/lua/binding/LuaTable.h"

class LuaEnvCore;

class LuaEnv {
 public:
  // A script loader: given the module name `require` was asked for, returns
  // the script text, or nothing to let the next searcher try. It may rewrite
  // `filepath`, which becomes the chunk name in error messages
  // ("Launcher/LauncherMain.lua:12: ..."). It may throw; the `require` then
  // fails with that message.
  using Loader = std::function<std::optional<std::string>(std::string& filepath)>;

  LuaEnv();
  ~LuaEnv();
  LuaEnv(const LuaEnv&) = delete;
  LuaEnv& operator=(const LuaEnv&) = delete;

  lua_State* state() const;

  // Runs `text` as one chunk named `chunkName` (as Lua shows it:
  // [string "chunk"]:1: ..., or a file name when it starts with '@').
  // With `env`, the chunk runs with that table as its globals (_ENV).
  LuaCallResult DoString(std::string_view text, std::string_view chunkName = "chunk", const LuaTable& env = {});

  // Loaders run in the order added, after package.preload and before Lua's
  // own file searchers.
  void AddLoader(Loader loader);
  // require(name) opens the module with `opener` (package.preload).
  void RegisterModule(const std::string& name, lua_CFunction opener);

  // Raw reads and writes of globals. GetGlobal throws engine::ReflectError
  // when the value can't cross (see LuaConvert); SetGlobal returns false.
  engine::Value GetGlobal(std::string_view name) const;
  bool SetGlobal(std::string_view name, const engine::Value& value);
  // The global as a function handle; empty if missing or not a function.
  LuaFunction GetGlobalFunction(std::string_view name) const;
  LuaTable Globals() const;
  LuaTable NewTable();

  // Per-frame maintenance: releases dropped handles and runs an incremental
  // garbage-collection step. An error of a script finalizer is logged.
  void Tick();

  void MarkReplaced();
  bool replaced() const;

  // The core shared with this environment's handles (for the binding).
  const std::shared_ptr<LuaEnvCore>& core() const { return core_; }

 private:
  std::shared_ptr<LuaEnvCore> core_;
};
