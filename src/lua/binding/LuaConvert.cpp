/*
 * Carries values between the Lua stack and engine::Value in both directions. Pushing switches on
 * the value's kind: scalars go straight onto the stack, lists and maps recurse into fresh tables,
 * and objects and instances pass through two weak registry caches, so that pushing one again while
 * a script holds it yields the same userdata. Reading switches on the Lua type and copies the
 * Value out of a box or walks a table recursively. CallCallable joins both directions: it reads
 * its arguments with ToValue, runs the C++ function and pushes the result. Failures found here are
 * thrown as ReflectError.
 */
#include "src/lua/binding/LuaConvert.h"

#include <climits>
#include <cstdio>
#include <string>

#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeRegistry.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaClassTable.h"
#include "src/lua/binding/LuaContainerIndex.h"
#include "src/lua/binding/LuaEnvCore.h"
#include "src/lua/binding/LuaErrors.h"
#include "src/lua/binding/LuaFunction.h"
#include "src/lua/binding/LuaTable.h"
#include "src/lua/binding/LuaValuePusher.h"

using engine::ReflectError;
using engine::Value;
using Kind = engine::Value::Kind;

namespace {

LuaEnvCore& CoreOf(lua_State* L) {
  LuaEnvCore* core = LuaEnvCore::From(L);
  if (!core) throw ReflectError("the Lua state has no environment");
  return *core;
}

// Restores the stack top when a conversion fails half-way.
struct TopGuard {
  lua_State* L;
  int top;
  // Runs on the normal return as well, so TableToValue leaves the stack as high as it found it on
  // either way out.
  ~TopGuard() { lua_settop(L, top); }
};

// A number key as text, the way Lua prints it.
std::string NumberKey(lua_State* L, int index) {
  // Lua stores a float key with an integral value as an integer, so t[2.0] arrives as 2 and gives
  // "2"; a key such as 0.5 takes the format below.
  if (lua_isinteger(L, index)) return std::to_string(static_cast<long long>(lua_tointeger(L, index)));
  char buf[64];
  std::snprintf(buf, sizeof buf, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(lua_tonumber(L, index)));
  return buf;
}

}  // namespace

void LuaConvert::NeedStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n)) throw ReflectError("Lua stack overflow");
}

void LuaConvert::Push(lua_State* L, const Value& v) { Push(L, v, 0); }

void LuaConvert::Push(lua_State* L, const Value& v, int depth) {
  // Each nesting level reserves its own slots: a map keeps its table and a key on the stack while
  // the nested Push asks for more.
  NeedStack(L, 4);
  switch (v.kind()) {
    case Kind::Nil: lua_pushnil(L); return;
    case Kind::Bool: lua_pushboolean(L, v.AsBool()); return;
    case Kind::Integer: lua_pushinteger(L, static_cast<lua_Integer>(v.AsInteger())); return;
    case Kind::Number: lua_pushnumber(L, static_cast<lua_Number>(v.AsNumber())); return;
    case Kind::String: {
      const std::string& s = v.AsString();
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case Kind::Object: PushObject(L, v); return;
    case Kind::Vector2:
    case Kind::Vector3:
    case Kind::Vector4:
    case Kind::Quaternion:
    case Kind::Color:
    case Kind::Rect: {
      CoreOf(L).pusher().PushValueBox(L, v);
      return;
    }
    case Kind::List: {
      const Value::ListType& list = v.AsList();
      if (list.size() >= static_cast<size_t>(INT_MAX)) throw ReflectError("a list too long for Lua");
      lua_createtable(L, static_cast<int>(list.size()), 0);
      for (size_t i = 0; i < list.size(); ++i) {
        Push(L, list[i], depth + 1);
        // Shifts from 0-based to 1-based: three elements fill keys 1, 2 and 3. A Nil element
        // stores nothing, so the hole makes the table read back as a Map.
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
      }
      return;
    }
    case Kind::Map: {
      const Value::MapType& map = v.AsMap();
      // The size is only a preallocation hint, so a count that doesn't fit an int passes 0 and the
      // table grows as it is filled.
      lua_createtable(L, 0, map.size() < static_cast<size_t>(INT_MAX) ? static_cast<int>(map.size()) : 0);
      for (const auto& [key, e] : map) {
        lua_pushlstring(L, key.data(), key.size());
        Push(L, e, depth + 1);
        lua_rawset(L, -3);
      }
      return;
    }
    case Kind::Callable: PushCallable(L, v); return;
    case Kind::Enum: lua_pushinteger(L, static_cast<lua_Integer>(v.AsEnum().value)); return;
    case Kind::Instance: PushInstance(L, v); return;
    case Kind::Type: CoreOf(L).pusher().PushClassTable(L, v.AsType()); return;
  }
  lua_pushnil(L);
}

// The cache is asked before alive(): a destroyed object whose userdata a script still holds comes
// back as that same userdata, which keeps == and table keys working. Only an uncached dead object
// becomes nil.
void LuaConvert::PushObject(lua_State* L, const Value& v) {
  const engine::Ref<engine::Object>* ref = v.GetIf<engine::Ref<engine::Object>>();
  engine::Object* raw = ref ? ref->raw() : nullptr;
  if (!raw) {
    lua_pushnil(L);
    return;
  }
  LuaEnvCore& core = CoreOf(L);
  NeedStack(L, 4);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.objectCache);
  if (lua_rawgetp(L, -1, raw) == LUA_TUSERDATA) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  // A destroyed object no script holds yet is simply nothing.
  if (!ref->alive()) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  core.pusher().PushBox(L, v, engine::TypeRegistry::Get().TypeOf(raw));
  // The stack goes from cache, box to cache, box, box; lua_rawsetp takes the copy and lua_remove
  // drops the cache, leaving just the box for the caller.
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, raw);
  lua_remove(L, -2);
}

void LuaConvert::PushInstance(lua_State* L, const Value& v) {
  const Value::Instance& inst = v.AsInstance();
  if (!inst.ptr) {
    lua_pushnil(L);
    return;
  }
  // Tested before the cache, so a table handle is never boxed: the script gets its own table back.
  if (inst.cpp && *inst.cpp == typeid(LuaTable)) {
    if (!static_cast<const LuaTable*>(inst.ptr.get())->Push(L))
      throw ReflectError("a Lua table of another or a closed environment can't be passed here");
    return;
  }
  LuaEnvCore& core = CoreOf(L);
  NeedStack(L, 4);
  void* key = inst.ptr.get();
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.instanceCache);
  if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
    LuaBox* box = LuaBox::Get(L, -1);
    // An address alone doesn't identify an instance, since a struct and its first member share
    // one. The C++ type must match too; otherwise a new box is made and takes over the cache
    // entry.
    if (box && box->value.kind() == Kind::Instance && box->value.AsInstance().cpp == inst.cpp) {
      lua_remove(L, -2);
      return;
    }
  }
  // Drops whatever the lookup left, either nil or a box of another type, so that the cache table
  // is on top again.
  lua_pop(L, 1);
  core.pusher().PushBox(L, v, inst.type);
  if (inst.cpp) LuaContainerIndex::Adorn(L, *inst.cpp);  // list[i], #list
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, key);
  lua_remove(L, -2);
}

void LuaConvert::PushCallable(lua_State* L, const Value& v) {
  const Value::Callable& c = v.AsCallable();
  // A script function of this environment goes back as itself.
  if (const auto* invoker = c.fn.target<LuaFunction::Invoker>())
    if (invoker->fn.Push(L)) return;
  // The box becomes the closure's only upvalue. CallCallable finds the callable there, and ToValue
  // uses it to recognise the function when it comes back.
  CoreOf(L).pusher().PushBox(L, v, nullptr);
  lua_pushcclosure(L, &LuaErrors::Function<&LuaConvert::CallCallable>, 1);
}

int LuaConvert::CallCallable(lua_State* L) {
  LuaBox* box = LuaBox::Get(L, lua_upvalueindex(1));
  if (!box || box->value.kind() != Kind::Callable) throw ReflectError("the function is gone");
  const Value::Callable& c = box->value.AsCallable();
  // A callback into a replaced environment does nothing.
  if (!c.IsAlive()) return 0;
  int n = lua_gettop(L);
  std::vector<Value> args;
  args.reserve(static_cast<size_t>(n));
  // All arguments are converted before the call, so if one can't cross, the C++ function doesn't
  // run at all.
  for (int i = 1; i <= n; ++i) args.push_back(ToValue(L, i));
  Value result = c.fn(args);
  Push(L, result);
  return 1;
}

Value LuaConvert::ToValue(lua_State* L, int index) {
  // A relative index would point elsewhere once TableToValue pushes its keys: with five values on
  // the stack, -1 becomes 5. Registry and upvalue pseudo-indices don't move and are kept.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_absindex(L, index);
  return ToValue(L, index, 0);
}

Value LuaConvert::ToValue(lua_State* L, int index, int depth) {
  int type = lua_type(L, index);
  switch (type) {
    case LUA_TNONE:
    case LUA_TNIL: return Value();
    case LUA_TBOOLEAN: return Value(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return Value(static_cast<int64_t>(lua_tointeger(L, index)));
      return Value(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      return Value(std::string(s, len));
    }
    case LUA_TUSERDATA:
      if (LuaBox* box = LuaBox::Get(L, index)) return box->value;
      throw ReflectError("a userdata that isn't an engine value can't be passed to the engine");
    case LUA_TFUNCTION:
      // A closure made by PushCallable is known by its C function; returning the Value in its
      // upvalue avoids wrapping the callable again on every round trip.
      if (lua_tocfunction(L, index) == &LuaErrors::Function<&LuaConvert::CallCallable>) {
        NeedStack(L, 1);
        lua_getupvalue(L, index, 1);
        LuaBox* box = LuaBox::Get(L, -1);
        Value v = box ? box->value : Value();
        lua_pop(L, 1);
        return v;
      }
      return LuaFunction::FromStack(L, index).ToValue();
    case LUA_TTABLE: return TableToValue(L, index, depth);
    default:
      throw ReflectError(std::string("a ") + lua_typename(L, type) + " can't be passed to the engine");
  }
}

Value LuaConvert::TableToValue(lua_State* L, int index, int depth) {
  if (const engine::TypeInfo* t = LuaClassTable::TypeOf(L, index)) return Value::FromType(t);
  // The outermost table has depth 0, so 100 nested levels pass and the 101st throws.
  if (depth >= kMaxDepth) throw ReflectError("a table nested too deeply (one that contains itself?) can't be passed");
  NeedStack(L, 4);
  TopGuard guard{L, lua_gettop(L)};
  lua_Unsigned n = lua_rawlen(L, index);
  size_t count = 0;
  bool sequence = true;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    ++count;
    if (sequence) {
      if (!lua_isinteger(L, -2)) {
        sequence = false;
      } else {
        lua_Integer k = lua_tointeger(L, -2);
        sequence = k >= 1 && static_cast<lua_Unsigned>(k) <= n;
      }
    }
    lua_pop(L, 1);
  }
  // Keys are distinct, so n of them, all within 1..n, must be exactly 1..n. For {10, 20, 30} both
  // n and count are 3, giving a List; an empty table has 0 and 0, so it is an empty List, never a
  // Map.
  if (sequence && count == n) {
    Value::ListType list;
    list.reserve(static_cast<size_t>(n));
    for (lua_Unsigned i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, static_cast<lua_Integer>(i));
      list.push_back(ToValue(L, lua_gettop(L), depth + 1));
      lua_pop(L, 1);
    }
    return Value(std::move(list));
  }
  Value::MapType map;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    std::string key;
    int keyType = lua_type(L, -2);
    if (keyType == LUA_TSTRING) {
      size_t len = 0;
      const char* s = lua_tolstring(L, -2, &len);
      key.assign(s, len);
    } else if (keyType == LUA_TNUMBER) {
      // Calling lua_tolstring on a number key would turn it into a string in place and confuse the
      // next lua_next, hence the separate path.
      key = NumberKey(L, -2);
    } else {
      throw ReflectError(std::string("a table with a ") + lua_typename(L, keyType) +
                         " key can't be passed (keys must be strings or numbers)");
    }
    // Keys 1 and "1" are different in Lua but become the same text here; the one lua_next visits
    // last wins, and that order is unspecified.
    map.insert_or_assign(std::move(key), ToValue(L, lua_gettop(L), depth + 1));
    lua_pop(L, 1);
  }
  return Value(std::move(map));
}
