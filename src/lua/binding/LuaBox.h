#pragma once
// LuaBox: the userdata the binding hands scripts. A box holds one Value, and
// the Value's kind states who owns what:
//  - an engine object (a Ref): the engine owns the object; the box holds a
//    checked reference that reads as destroyed once the object is gone;
//  - a value type (Vector2/3/4, Quaternion, Color, Rect): the box owns its
//    copy; passing it anywhere copies it again;
//  - a plain instance: the box shares it (shared_ptr) and keeps it alive;
//  - a callable, as the upvalue of a C function that calls it.
// A box is recognised by its exact size and a tag that points back at the
// box, so another library's userdata never passes for one.
#include <lua.hpp>

#include <cstdint>

#include "engine/reflect/Value.h"

struct LuaBox {
  static constexpr uint64_t kTag = 0x746f6c76614c7541ull;

  uint64_t tag;
  const LuaBox* self;
  const void* view;  // the class view of the value's type (LuaClassExport's)
  engine::Value value;

  // The box at `index`, or null if the value there isn't one.
  static LuaBox* Get(lua_State* L, int index) {
    void* p = lua_touserdata(L, index);
    // A light userdata has no length, so it never passes the size test.
    if (!p || lua_rawlen(L, index) != sizeof(LuaBox)) return nullptr;
    auto* box = static_cast<LuaBox*>(p);
    return box->tag == kTag && box->self == box ? box : nullptr;
  }
  // Pushes a new box holding `value`, without a metatable (LuaClassExport
  // makes boxes). Creates a Lua object: call it inside a Lua call or
  // LuaErrors::Protected.
  static LuaBox* Push(lua_State* L, engine::Value value, const void* view);
  // The __gc metamethod: drops the value. The memory stays a valid, empty
  // box, as a finalizer of another object may still reach it.
  static int Collect(lua_State* L);
};
