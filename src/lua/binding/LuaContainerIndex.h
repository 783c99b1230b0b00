#pragma once
// LuaContainerIndex: lets scripts index typed arrays and lists like tables:
// `list[0]`, `list[i] = v`, `#list`. Indices count from 0, as Get and Set do;
// every other key (members such as list.Count or list:Add) reaches the
// class's own lookup unchanged.
//
// Adorn gives the box on top of the stack a metatable derived from its
// class's (one per class, made once per environment) when the value is a
// TypedArray or TypedList; other values are left as they are.
#include <lua.hpp>
#include <typeinfo>

class LuaContainerIndex {
 public:
  LuaContainerIndex() = delete;

  // Call inside a Lua call or LuaErrors::Protected, right after the box was pushed.
  static void Adorn(lua_State* L, const std::type_info& cpp);

 private:
  static int Index(lua_State* L);
  static int NewIndex(lua_State* L);
  static int GetItem(lua_State* L);
  static int SetItem(lua_State* L);
  static int Length(lua_State* L);
};
