#pragma once
// LuaConvert: Lua values <-> engine::Value.
//
//   nil, booleans, integers, numbers   <-> the same kinds
//   strings (any bytes, zeros too)     <-> String (byte arrays cross as strings, copied)
//   engine objects                     <-> userdata holding a Ref; one userdata per
//                                          object (weakly cached), so == works
//   Vector2/3/4, Quaternion, Color,    <-> userdata holding a copy
//   Rect
//   plain instances                    <-> userdata sharing the instance (one per instance)
//   List                               <-> table 1..n (a fresh table each time)
//   Map                                <-> table with string keys
//   Enum                                -> integer
//   Type                               <-> the class table (engine.Transform)
//   Callable                           <-> function: a script function crosses back as
//                                          itself; a C++ callable as a function calling it
//   LuaTable handle (instance)          -> the table itself
// Converting a table: a class or enum table is a Type; a table whose keys are
// exactly 1..n is a List; otherwise keys must be strings or numbers (numbers
// become their text) and it is a Map. Cycles and other key types are errors.
#include <lua.hpp>

#include "engine/reflect/Value.h"

class LuaConvert {
 public:
  // Pushes `v` onto L. Creates Lua objects, so call it inside a Lua call or
  // LuaErrors::Protected. Throws engine::ReflectError if the stack can't grow
  // or the value can't enter this environment.
  static void Push(lua_State* L, const engine::Value& v);

  // The value at `index` (any valid index). Creates no Lua objects, so it is
  // safe outside any Lua call. Throws engine::ReflectError for values that
  // can't leave Lua: threads, light userdata, another library's userdata,
  // tables that contain themselves or have keys other than strings and numbers.
  static engine::Value ToValue(lua_State* L, int index);

  // Tables nested deeper than this are refused (a table that contains itself).
  static constexpr int kMaxDepth = 100;

  // Grows L's stack by `n` slots or throws engine::ReflectError.
  static void NeedStack(lua_State* L, int n);

 private:
  static engine::Value ToValue(lua_State* L, int index, int depth);
  static engine::Value TableToValue(lua_State* L, int index, int depth);
  static void Push(lua_State* L, const engine::Value& v, int depth);
  static void PushObject(lua_State* L, const engine::Value& v);
  static void PushInstance(lua_State* L, const engine::Value& v);
  static void PushCallable(lua_State* L, const engine::Value& v);
  static int CallCallable(lua_State* L);
};
