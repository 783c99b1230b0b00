#pragma once
// LuaRef: one registry reference to a Lua value, shared by the copies of a
// handle (LuaFunction, LuaTable, script routines). The reference is released
// when the last copy goes (queued on the environment, see LuaEnvCore), and
// never touches a closed environment.
#include <lua.hpp>

#include <memory>

#include "src/lua/binding/LuaEnvCore.h"

class LuaRef {
 public:
  // Takes the value at `index` of L's stack (L must belong to an environment).
  static std::shared_ptr<const LuaRef> Make(lua_State* L, int index);
  ~LuaRef();
  LuaRef(const LuaRef&) = delete;
  LuaRef& operator=(const LuaRef&) = delete;

  LuaEnvCore& core() const { return *core_; }
  const std::shared_ptr<LuaEnvCore>& sharedCore() const { return core_; }
  // Pushes the value onto L (a thread of the same environment). Pushes
  // nothing and returns false once the environment is closed.
  bool Push(lua_State* L) const;

 private:
  LuaRef(std::shared_ptr<LuaEnvCore> core, int ref) : core_(std::move(core)), ref_(ref) {}
  std::shared_ptr<LuaEnvCore> core_;
  int ref_;
};
