#include "src/lua/binding/LuaClassTable.h"

namespace {
// Metatable field of class and enum tables: the TypeInfo they stand for.
char kClassTypeKey;
}  // namespace

void LuaClassTable::MarkMetatable(lua_State* L, const engine::TypeInfo* type) {
  lua_pushlightuserdata(L, const_cast<engine::TypeInfo*>(type));
  lua_rawsetp(L, -2, &kClassTypeKey);
}

const engine::TypeInfo* LuaClassTable::TypeOf(lua_State* L, int index) {
  if (!lua_checkstack(L, 2) || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgetp(L, -1, &kClassTypeKey);
  const auto* type = static_cast<const engine::TypeInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  return type;
}
