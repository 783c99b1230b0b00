#pragma once
// LuaFrameHook: a script function called every frame (the per-frame hooks of
// LuaUpdater) at the cost of a bare protected call.
//
// The hook keeps a Lua thread of its own whose stack holds, once and for
// good, the traceback handler at index 1 and the function at index 2; a
// call pushes the function and its number arguments and runs lua_pcall with
// that handler. Nothing is looked up, converted or allocated per call. The
// thread is anchored in the registry and released with the hook (queued on
// the environment, like every handle). A hook of a replaced or closed
// environment is never called into.
#include <lua.hpp>

#include <memory>

#include "src/lua/binding/LuaErrors.h"
#include "src/lua/binding/LuaFunction.h"

class LuaFrameHook {
 public:
  LuaFrameHook() = default;
  // A hook calling `fn` (empty for an empty or dead handle, or when Lua is out of memory).
  explicit LuaFrameHook(const LuaFunction& fn);
  ~LuaFrameHook();
  LuaFrameHook(const LuaFrameHook&) = delete;
  LuaFrameHook& operator=(const LuaFrameHook&) = delete;
  LuaFrameHook(LuaFrameHook&& other) noexcept;
  LuaFrameHook& operator=(LuaFrameHook&& other) noexcept;

  // The function this hook was made for (compare it to see whether it still fits).
  const LuaFunction& function() const { return fn_; }

  // Calls the function with `nargs` (0 to 2) of the numbers a and b. False
  // when the script raised an error, which TakeError then returns (the
  // caller's frame stays free of it on the usual path); an empty hook or a
  // dead environment is skipped and counts as success.
  bool Call(int nargs, double a, double b);
  LuaError TakeError();

 private:
  void Release();
  LuaFunction fn_;
  std::shared_ptr<LuaEnvCore> core_;
  lua_State* thread_ = nullptr;
  int ref_ = LUA_NOREF;
};
