/*
 * Keeps a Lua value in the registry and pushes it again until the environment closes.
 */
#include "src/lua/binding/LuaRef.h"

#include "engine/reflect/ReflectError.h"

std::shared_ptr<const LuaRef> LuaRef::Make(lua_State* L, int index) {
  LuaEnvCore* core = LuaEnvCore::From(L);
  if (!core) throw engine::ReflectError("the Lua state has no environment");
  if (!lua_checkstack(L, 2)) throw engine::ReflectError("Lua stack overflow");
  // Ref pops this copy, so the caller's own stack stays as it was.
  lua_pushvalue(L, index);
  int ref = core->Ref(L);
  return std::shared_ptr<const LuaRef>(new LuaRef(core->shared_from_this(), ref));
}

LuaRef::~LuaRef() { core_->ReleaseLater(ref_); }

bool LuaRef::Push(lua_State* L) const {
  if (core_->closed()) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  return true;
}
