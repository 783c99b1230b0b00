#pragma once
// LuaTable: a handle to a script table, held from C++ (a script component's
// private table, the globals).
//
// Copies share one registry reference, released when the last copy goes.
// Reads and writes are raw (no metamethods run), so they never call script
// code. A dead handle (environment replaced or closed) reads nil and ignores
// writes. Main thread only.
#include <lua.hpp>

#include <memory>
#include <string_view>

#include "engine/reflect/Value.h"
#include "src/lua/binding/LuaFunction.h"
#include "src/lua/binding/LuaRef.h"

class LuaTable {
 public:
  LuaTable() = default;
  // The table at `index` of L's stack; empty if the value there isn't one.
  static LuaTable FromStack(lua_State* L, int index);

  bool empty() const { return !ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  bool alive() const { return ref_ && ref_->core().alive(); }

  // The field converted to a Value. Throws engine::ReflectError if it can't
  // cross (see LuaConvert).
  engine::Value Get(std::string_view key) const;
  // The field as a handle; empty if it is not a function / a table.
  LuaFunction GetFunction(std::string_view key) const;
  LuaTable GetTable(std::string_view key) const;
  // Sets the field; false (nothing written) if the handle is dead or the
  // value can't enter Lua.
  bool Set(std::string_view key, const engine::Value& value) const;
  bool Set(std::string_view key, const LuaTable& table) const;
  // Sets this table's metatable (an empty handle clears it).
  bool SetMetatable(const LuaTable& metatable) const;

  // The table as a Value (an instance): pushed back to Lua it is this table.
  engine::Value ToValue() const;
  // Pushes the table onto L, a thread of the same environment; false otherwise.
  bool Push(lua_State* L) const;

  friend bool operator==(const LuaTable& a, const LuaTable& b) { return a.ref_ == b.ref_; }

 private:
  explicit LuaTable(std::shared_ptr<const LuaRef> ref) : ref_(std::move(ref)) {}
  // Pushes the table and the field `key` onto L; returns L, or null if dead.
  lua_State* PushField(std::string_view key) const;
  std::shared_ptr<const LuaRef> ref_;
};
