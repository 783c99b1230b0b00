#pragma once
// What value conversion needs of the class export: pushing class tables and
// boxes. The export implements it and conversion reaches it through the
// environment, so the two don't depend on each other both ways.
#include <lua.hpp>

#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/Value.h"

class LuaValuePusher {
 public:
  virtual ~LuaValuePusher() = default;
  // Pushes the class (or enum) table of `type`; nil for null or unknown.
  virtual void PushClassTable(lua_State* L, const engine::TypeInfo* type) = 0;
  // Pushes a new userdata holding `value` as an instance of `type` (null: an
  // instance of an unregistered class, or a callable).
  virtual void PushBox(lua_State* L, engine::Value value, const engine::TypeInfo* type) = 0;
  // The same for a value of a value type (Vector3, Color, ...).
  virtual void PushValueBox(lua_State* L, engine::Value value) = 0;
};
