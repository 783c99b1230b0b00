/*
 * Lets a script index the typed arrays and lists it holds: box[i], box[i] = v and #box go to the
 * container, while other keys still reach the class's own members. Adorn gives a container's box a
 * metatable derived from its class metatable, built once and then shared by later boxes of that
 * class. In it, Index and NewIndex look at the key and call either the class's handler or GetItem
 * and SetItem, which find the container in the box at stack index 1.
 */
#include "src/lua/binding/LuaContainerIndex.h"

#include <cstdint>
#include <string>

#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypedArray.h"
#include "engine/reflect/TypedList.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaErrors.h"

namespace {

// Registry key of the table: class metatable -> derived metatable.
char kDerivedKey;

bool IsContainer(const std::type_info& cpp) {
  return cpp == typeid(engine::TypedArray) || cpp == typeid(engine::TypedList);
}

// The container in the box at index 1; throws for anything else.
const engine::Value::Instance& ContainerOf(lua_State* L) {
  LuaBox* box = LuaBox::Get(L, 1);
  if (!box || box->value.kind() != engine::Value::Kind::Instance) throw engine::ReflectError("not a typed container");
  const engine::Value::Instance& inst = box->value.AsInstance();
  if (!inst.ptr || !inst.cpp || !IsContainer(*inst.cpp)) throw engine::ReflectError("not a typed container");
  return inst;
}

// Lua integers are 64-bit, so the range check must come before the cast: 4294967296 would
// otherwise narrow to 0 and reach the first element.
int IndexArg(lua_State* L) {
  lua_Integer i = lua_tointeger(L, 2);
  // Far outside any container: the container's own range error will say so.
  if (i < -1 || i > INT32_MAX) return -1;
  return static_cast<int>(i);
}

// The test is on representation, not value: 2 is an item index, but 2.0 and "2" go to the class's
// handler.
bool IntegerKey(lua_State* L) { return lua_type(L, 2) == LUA_TNUMBER && lua_isinteger(L, 2); }

}  // namespace

int LuaContainerIndex::GetItem(lua_State* L) {
  const engine::Value::Instance& inst = ContainerOf(L);
  engine::Value v = *inst.cpp == typeid(engine::TypedArray)
                        ? static_cast<const engine::TypedArray*>(inst.ptr.get())->Get(IndexArg(L))
                        : static_cast<const engine::TypedList*>(inst.ptr.get())->Get(IndexArg(L));
  LuaConvert::Push(L, v);
  return 1;
}

int LuaContainerIndex::SetItem(lua_State* L) {
  const engine::Value::Instance& inst = ContainerOf(L);
  // Converting before the store means a value that fails to convert leaves the element as it was.
  engine::Value v = LuaConvert::ToValue(L, 3);
  if (*inst.cpp == typeid(engine::TypedArray))
    static_cast<engine::TypedArray*>(inst.ptr.get())->Set(IndexArg(L), v);
  else
    static_cast<engine::TypedList*>(inst.ptr.get())->Set(IndexArg(L), v);
  return 0;
}

int LuaContainerIndex::Length(lua_State* L) {
  const engine::Value::Instance& inst = ContainerOf(L);
  lua_pushinteger(L, *inst.cpp == typeid(engine::TypedArray)
                         ? static_cast<const engine::TypedArray*>(inst.ptr.get())->Length()
                         : static_cast<const engine::TypedList*>(inst.ptr.get())->Count());
  return 1;
}

// Plain C frames that own nothing: a Lua error may pass over them. Upvalue 1
// is the class's own handler, upvalue 2 the item handler.
int LuaContainerIndex::Index(lua_State* L) {
  lua_settop(L, 2);
  // The stack goes from box, key, handler to handler, box, key, as lua_call needs. The class's
  // handler must therefore be callable; a plain table would not do here.
  lua_pushvalue(L, lua_upvalueindex(IntegerKey(L) ? 2 : 1));
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

int LuaContainerIndex::NewIndex(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, lua_upvalueindex(IntegerKey(L) ? 2 : 1));
  lua_insert(L, 1);
  lua_call(L, 3, 0);
  return 0;
}

// Expects the box on top of the stack and leaves it there. Without stack space the box just keeps
// its class metatable.
void LuaContainerIndex::Adorn(lua_State* L, const std::type_info& cpp) {
  if (!IsContainer(cpp) || !lua_checkstack(L, 8)) return;
  const int box = lua_gettop(L);
  if (!lua_getmetatable(L, box)) return;
  const int base = lua_gettop(L);
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kDerivedKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kDerivedKey);
  }
  const int cache = lua_gettop(L);
  // The class metatable itself is the key, so each class gets its own derived one.
  lua_pushvalue(L, base);
  if (lua_rawget(L, cache) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    const int derived = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, base)) {
      // The key is duplicated because lua_rawset pops one copy and lua_next needs the other to
      // continue.
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, derived);
    }
    // Push order fixes the upvalues: class handler first, item handler second, as Index expects.
    lua_getfield(L, base, "__index");
    lua_pushcfunction(L, &LuaErrors::Function<&LuaContainerIndex::GetItem>);
    lua_pushcclosure(L, &LuaContainerIndex::Index, 2);
    lua_setfield(L, derived, "__index");
    lua_getfield(L, base, "__newindex");
    lua_pushcfunction(L, &LuaErrors::Function<&LuaContainerIndex::SetItem>);
    lua_pushcclosure(L, &LuaContainerIndex::NewIndex, 2);
    lua_setfield(L, derived, "__newindex");
    lua_pushcfunction(L, &LuaErrors::Function<&LuaContainerIndex::Length>);
    lua_setfield(L, derived, "__len");
    lua_pushvalue(L, base);
    lua_pushvalue(L, derived);
    lua_rawset(L, cache);
  }
  // On a cache hit or after a build, the derived metatable is on top here.
  lua_setmetatable(L, box);
  lua_settop(L, box);
}
