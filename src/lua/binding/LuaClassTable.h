#pragma once
// The mark a class or enum table's metatable carries: the TypeInfo it stands
// for. Conversion reads it (a class table passed as a type argument); the
// class export sets it.
#include <lua.hpp>

#include "engine/reflect/TypeInfo.h"

class LuaClassTable {
 public:
  LuaClassTable() = delete;

  // Marks the metatable on top of the stack as standing for `type`.
  static void MarkMetatable(lua_State* L, const engine::TypeInfo* type);
  // The type a class or enum table stands for; null for any other value.
  static const engine::TypeInfo* TypeOf(lua_State* L, int index);
};
