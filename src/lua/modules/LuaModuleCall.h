#pragma once

// Error translation shared by the native Lua modules.
//
// Lua is built as C here, so a Lua error is a longjmp: it would skip the
// destructors of any C++ object between the raise and the protected call that
// catches it. Every module function therefore has three layers:
//   1. the lua_CFunction itself, which owns only trivially destructible locals:
//      it checks its arguments with the usual luaL_check* calls and then hands
//      over to Guarded();
//   2. a body (a lambda run by Guarded) that does the C++ work and reports
//      failure by throwing. Inside a body only Lua calls that cannot raise are
//      made (type tests, raw reads, lua_next on an unmodified table,
//      lua_checkstack); results are pushed with PushProtected, which runs a
//      pusher owning nothing under lua_pcall, so even a memory error while
//      pushing lands back here as an exception;
//   3. Guarded, which catches, lets the body's objects be destroyed, and only
//      then raises the Lua error (ModuleError and anything else) or returns
//      nil plus the message (SoftFailure), from a frame that owns nothing.

#include <lua.hpp>

#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "src/lua/binding/LuaErrors.h"

namespace LuaModules {

// A failure that becomes a Lua error.
class ModuleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A failure that the function reports by returning nil and the message.
using SoftFailure = LuaSoftFailure;

// Runs body() (returning the number of results it left on the stack) and
// translates its exceptions as described above, through the binding's one
// translator.
template <typename Body>
int Guarded(lua_State* L, Body body) {
  return LuaErrors::Guard(L, body);
}

// Calls pusher(L) under lua_pcall with `context` as its only argument (a
// light userdata) and leaves its results on the stack; returns their number.
// The pusher must own nothing (it may raise freely). Throws ModuleError with
// the Lua error's message if it fails.
inline int PushProtected(lua_State* L, lua_CFunction pusher, void* context) {
  if (!lua_checkstack(L, 2)) {
    throw ModuleError("Lua stack overflow");
  }
  const int base = lua_gettop(L);
  lua_pushcfunction(L, pusher);
  lua_pushlightuserdata(L, context);
  if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) {
    std::string message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error while pushing results";
    lua_pop(L, 1);
    throw ModuleError(message);
  }
  return lua_gettop(L) - base;
}

// Pushes one string under protection; returns 1.
inline int PushStringProtected(lua_State* L, std::string_view text) {
  return PushProtected(
      L,
      [](lua_State* state) {
        const auto* view = static_cast<const std::string_view*>(lua_touserdata(state, 1));
        lua_pushlstring(state, view->data(), view->size());
        return 1;
      },
      &text);
}

}  // namespace LuaModules
