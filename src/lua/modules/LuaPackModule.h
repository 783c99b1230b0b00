#pragma once

// The "pack" Lua module: binary packing with an explicit byte order, for the
// game's network frames.
//
//   pack.pack(fmt, v1, v2, ...)    -> string
//   pack.unpack(fmt, data [, pos]) -> v1, v2, ..., next position
//
// The format is read left to right; spaces are ignored.
//   >  big-endian from here on     <  little-endian     =  native (the default)
//   b B   signed / unsigned  8-bit integer
//   h H   signed / unsigned 16-bit integer
//   i I   signed / unsigned 32-bit integer
//   l L   signed / unsigned 64-bit integer
//   f d   32-bit float, 64-bit double
//   x     one zero byte: pack takes no value for it, unpack skips one byte
//   z     string followed by a zero byte (it must not contain a zero byte)
//   sB sH sI sL
//         string preceded by its length as an unsigned 8/16/32/64-bit integer
//   A<n>  exactly n bytes, n written in decimal (A16); pack needs a string of
//         exactly that length
//
// Integer items take Lua integers or floats with an exact integer value and
// check the item's range. 'L' carries all 64 bits: values at or above 2^63
// read back as negative Lua integers with the same bits, and pack takes
// negative integers for 'L' as those bits. 'f' checks that a finite value
// fits a float. unpack's pos is 1-based (default 1) and may be #data + 1.
// Every problem (a bad format, a missing, extra or wrong value, a value out of
// range, data too short) raises an error that names the item and the
// argument or byte position.

#include <lua.hpp>

namespace LuaModules {

// Opens the module: pushes its table and returns 1 (a package.preload opener).
int OpenPackModule(lua_State* L);

}  // namespace LuaModules
