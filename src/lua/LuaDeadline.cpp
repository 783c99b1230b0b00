/*
 * Keeps one process-wide deadline and a count hook that compares the clock with it, raising a Lua
 * error inside the running script.
 */
#include "src/lua/LuaDeadline.h"

namespace {

struct State {
  bool set = false;
  LuaDeadline::Clock::time_point deadline;
};

State& Current() {
  static State state;
  return state;
}

void CheckHook(lua_State* L, lua_Debug*) {
  if (!LuaDeadline::passed()) return;
  lua_sethook(L, &CheckHook, LUA_MASKCOUNT, 1);
  // Level 0 inside a hook is the interrupted function: the message names the looping line.
  luaL_where(L, 0);
  lua_pushstring(L, LuaDeadline::kMessage);
  lua_concat(L, 2);
  lua_error(L);
}

}  // namespace

void LuaDeadline::Set(Clock::time_point deadline) { Current() = {true, deadline}; }

// Hooks already installed stay in place, but they return at their first test because passed() is
// now false.
void LuaDeadline::Clear() { Current() = {}; }

bool LuaDeadline::passed() {
  const State& s = Current();
  return s.set && Clock::now() >= s.deadline;
}

void LuaDeadline::Install(lua_State* L) {
  // A Lua thread has a single hook slot, so this replaces a hook set earlier.
  if (L && Current().set) lua_sethook(L, &CheckHook, LUA_MASKCOUNT, kCheckInterval);
}
