#pragma once

// The "rapidjson" Lua module: JSON text to Lua values and back.
//
//   rapidjson.encode(value [, {pretty = true}]) -> text
//   rapidjson.decode(text)  -> value, or nil and "rapidjson.decode: <reason> at offset N"
//   rapidjson.null          -> the value that stands for JSON null both ways
//   rapidjson.object([t]), rapidjson.array([t])
//                           -> t (or a new table) marked as a JSON object / array
//   rapidjson.isobject(v), rapidjson.isarray(v)
//                           -> whether encode writes v as an object / an array
//
// Decoding: objects and arrays become tables marked with the module's object
// and array metatables, so an empty {} and [] keep their kind on the way back;
// JSON null becomes rapidjson.null (also inside arrays, which so have no
// holes); integers that fit 64 bits become Lua integers, other numbers floats.
// The text must be UTF-8 and one single value; nesting is limited to 256
// levels.
//
// Encoding: a table marked as array, or an unmarked non-empty table whose keys
// are exactly 1..n, is written as an array; every other table as an object
// (so an unmarked empty table is {}). Object keys must be strings or numbers
// (numbers are written as their text). Integers are written as integers, floats
// in their shortest round-trip form and always with a fraction or exponent
// (1.0 stays a float). Errors are raised for NaN and infinities, strings that
// are not UTF-8, functions, userdata and threads, tables that contain
// themselves, nesting beyond 256 levels, and marked arrays with non-array keys.
// Tables are read raw: __index and __pairs are not consulted.
//
// rapidjson.null is a light userdata, so it is the same value in every Lua
// environment; the marker metatables are per environment.

#include <lua.hpp>

namespace LuaModules {

// Opens the module: pushes its table and returns 1 (a package.preload opener).
int OpenRapidjsonModule(lua_State* L);

}  // namespace LuaModules
