/*
 * Gives C++ raw access to the fields of a script table held by a registry reference. Reads share
 * PushField, which leaves the table and the field on the environment's call state; the getters
 * convert or wrap the field and then take both off again. Set pushes the same way, inside
 * LuaErrors::Protected, and puts the stack height back itself.
 */
#include "src/lua/binding/LuaTable.h"

#include "engine/reflect/ReflectError.h"
#include "engine/reflect/ValueTraits.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaErrors.h"

using engine::Value;

LuaTable LuaTable::FromStack(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return {};
  return LuaTable(LuaRef::Make(L, index));
}

// A reference has meaning only in the registry of its own environment, so L has to belong to the
// same core.
bool LuaTable::Push(lua_State* L) const {
  if (!ref_ || LuaEnvCore::From(L) != &ref_->core()) return false;
  if (!lua_checkstack(L, 1)) return false;
  return ref_->Push(L);
}

lua_State* LuaTable::PushField(std::string_view key) const {
  if (!alive()) return nullptr;
  lua_State* L = ref_->core().CallState();
  auto get = [this, key](lua_State* s) {
    if (!lua_checkstack(s, 3)) throw engine::ReflectError("Lua stack overflow");
    ref_->Push(s);
    lua_pushlstring(s, key.data(), key.size());
    // The key on top is replaced by its value, which leaves the table at -2 and the field at -1
    // for the caller.
    lua_rawget(s, -2);
  };
  if (!LuaErrors::Protected(L, get, nullptr)) return nullptr;
  return L;
}

Value LuaTable::Get(std::string_view key) const {
  lua_State* L = PushField(key);
  if (!L) return Value();
  // The height before PushField: with 5 values there at first, the top is now 7, and 7 - 2 = 5.
  // Both exits go back to it because ToValue may throw.
  int top = lua_gettop(L) - 2;
  try {
    Value v = LuaConvert::ToValue(L, -1);
    lua_settop(L, top);
    return v;
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
}

LuaFunction LuaTable::GetFunction(std::string_view key) const {
  lua_State* L = PushField(key);
  if (!L) return {};
  LuaFunction fn = LuaFunction::FromStack(L, -1);
  lua_pop(L, 2);
  return fn;
}

LuaTable LuaTable::GetTable(std::string_view key) const {
  lua_State* L = PushField(key);
  if (!L) return {};
  LuaTable t = LuaTable::FromStack(L, -1);
  lua_pop(L, 2);
  return t;
}

bool LuaTable::Set(std::string_view key, const Value& value) const {
  if (!alive()) return false;
  lua_State* L = ref_->core().CallState();
  int top = lua_gettop(L);
  auto set = [this, key, &value](lua_State* s) {
    if (!lua_checkstack(s, 4)) throw engine::ReflectError("Lua stack overflow");
    ref_->Push(s);
    lua_pushlstring(s, key.data(), key.size());
    LuaConvert::Push(s, value);
    // Table, key and value were pushed in that order, so the table is at -3. The call takes the
    // key and value off, and the pop below removes the table.
    lua_rawset(s, -3);
    lua_pop(s, 1);
  };
  bool ok = LuaErrors::Protected(L, set, nullptr);
  lua_settop(L, top);
  return ok;
}

bool LuaTable::Set(std::string_view key, const LuaTable& table) const { return Set(key, table.ToValue()); }

bool LuaTable::SetMetatable(const LuaTable& metatable) const {
  if (!alive()) return false;
  // A metatable from another environment is refused, since its reference could not be pushed onto
  // this one's state.
  if (metatable && &metatable.ref_->core() != &ref_->core()) return false;
  lua_State* L = ref_->core().CallState();
  int top = lua_gettop(L);
  if (!lua_checkstack(L, 2)) return false;
  ref_->Push(L);
  if (metatable)
    metatable.ref_->Push(L);
  else
    lua_pushnil(L);
  lua_setmetatable(L, -2);
  lua_settop(L, top);
  return true;
}

// The Value carries a copy of this handle, and so shares its registry reference.
Value LuaTable::ToValue() const {
  if (!ref_) return Value();
  return engine::reflect_detail::MakeInstance(std::make_shared<LuaTable>(*this), typeid(LuaTable));
}
