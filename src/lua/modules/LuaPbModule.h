#pragma once

// The "pb" Lua module: protocol buffer messages described at run time.
//
//   pb.load(bytes)             -> true, or nil and a message
//   pb.encode(typeName, table) -> bytes
//   pb.decode(typeName, bytes) -> table, or nil and "pb.decode: cannot decode <type>: ..."
//
// load takes a serialized FileDescriptorSet (what `protoc --descriptor_set_out`
// writes) and adds its files to this Lua environment's schema. The files may
// come in any order; imports of the standard google/protobuf/*.proto files
// that the set does not carry are resolved from the library. A file already
// loaded with the same contents is accepted again; one with the same name and
// different contents, an unresolved import or any other error fails the whole
// call and leaves the schema as it was.
//
// Type names are full names ("game.Player"; a leading '.' is allowed). Tables
// map field names to values:
//   integers          Lua integers (floats with an exact integer value are
//                     taken); ranges are checked; 64-bit unsigned values at or
//                     above 2^63 are negative Lua integers with the same bits
//   float, double     numbers
//   bool              booleans
//   string, bytes     Lua strings (proto3 string fields must be UTF-8)
//   enums             value names; encode also takes numbers (any number for
//                     proto3 enums, known numbers only for proto2 ones);
//                     decode gives the name, or the number if it is unknown
//   messages          tables
//   repeated fields   arrays 1..n
//   maps              tables keyed by the map's key type
//
// What decode includes: every field that has presence (proto2 fields, proto3
// `optional` fields, oneof members and message fields) only when it is set;
// every field without presence (proto3 plain scalars and enums, repeated
// fields, maps) always, with its default value ("", 0, false, the enum's first
// value, an empty table) when the wire carried none. A decoded table so reads
// the same whether the sender wrote a default value or left it out.
//
// encode raises an error for an unknown type ("unknown message type X"), a
// field the message does not have, a value of the wrong type or out of range
// (each naming the field), two members of one oneof, missing proto2 required
// fields, and tables nested deeper than 100 levels (a table that contains
// itself ends there). decode raises for an unknown type and returns nil and a
// message for bytes that are not a valid encoding of the type.
//
// The schema (descriptor pool and message factory) is one per Lua state: a
// userdata kept in the registry, shared by every opening of the module and
// freed with the Lua state.

#include <lua.hpp>

namespace LuaModules {

// Opens the module: pushes its table and returns 1 (a package.preload opener).
int OpenPbModule(lua_State* L);

}  // namespace LuaModules
