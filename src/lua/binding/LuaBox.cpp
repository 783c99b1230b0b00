/*
 * Constructs boxes inside memory that Lua allocates and frees; Collect clears only the value, so
 * Get still recognises the box.
 */
#include "src/lua/binding/LuaBox.h"

#include <new>

LuaBox* LuaBox::Push(lua_State* L, engine::Value value, const void* view) {
  void* p = lua_newuserdata(L, sizeof(LuaBox));
  return new (p) LuaBox{kTag, static_cast<const LuaBox*>(p), view, std::move(value)};
}

int LuaBox::Collect(lua_State* L) {
  if (LuaBox* box = Get(L, 1)) box->value = engine::Value();
  return 0;
}
