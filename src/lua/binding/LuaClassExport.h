#pragma once
// LuaClassExport: the script view of every registered type, built from the
// TypeRegistry descriptions.
//
// Where classes live: a type in namespace "engine" is `engine.Transform`, one
// in "AssetBundles" is `AssetBundles.AssetBundleManager` (dotted namespaces
// nest), one without a namespace is the global `Setting`.
//
// A class table:
//   Class(args...)          constructs (overload by count and types)
//   Class.Static            static properties read and written with a dot,
//   Class.Method(...)       static methods (instance methods too, receiver first)
//   Class.newKey = v        keys that aren't members are stored in the table
// An enumeration is a table of numbers (`States.Idle`). Class and enum tables
// are the type arguments of by-type calls (`go:GetComponent(engine.Transform)`).
//
// A userdata (see LuaBox):
//   obj.field, obj.field = v    fields and properties (static ones too)
//   obj:Method(...)             overloads chosen by argument count and types;
//                               out parameters come back after the return value,
//                               and the script may leave their inputs out;
//                               extension methods declared for the class or a
//                               base (ClassBuilder::Extends) are methods too
//   obj:IsNull()                true once the object is destroyed (works on nil too)
//   ==, tostring                identity for objects and instances, value for value types;
//                               + - * / and unary - where the C++ value type has them
// Members of LuaBlackList::Default() are left out, as if undescribed.
// Reading a missing member gives nil; writing one is an error. Every error names
// the class and member and the script position.
//
// The class tables are made when the environment is created (cheap: a table
// and a metatable per type); a type's userdata metatable when its first value
// crosses; a member is looked up in the description the first time a script
// names it, then kept in the type's member table: the next lookup of that
// name is one raw access of a Lua table (interned strings hash once). A
// method there is a plain C function; a property a light userdata that the
// type's one __index / __newindex reads and writes. Methods of class tables
// are kept in the class table itself.
//
// Members whose description has a typed form (engine/reflect/TypedCall.h)
// are called on the typed path (LuaTypedCall); the rest, and any call the
// typed path doesn't take exactly, go through the generic Value path.
#include <lua.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypedCall.h"
#include "engine/reflect/Value.h"
#include "src/lua/binding/LuaValuePusher.h"

class LuaClassExport : public LuaValuePusher {
 public:
  // Builds the namespace and class tables of every registered type into L's
  // globals, and gives nil its IsNull. Call inside LuaErrors::Protected.
  explicit LuaClassExport(lua_State* L);
  ~LuaClassExport() override;
  LuaClassExport(const LuaClassExport&) = delete;
  LuaClassExport& operator=(const LuaClassExport&) = delete;

  void PushClassTable(lua_State* L, const engine::TypeInfo* type) override;
  void PushBox(lua_State* L, engine::Value value, const engine::TypeInfo* type) override;
  void PushValueBox(lua_State* L, engine::Value value) override;

  // The type a class or enum table stands for; null for any other value.
  static const engine::TypeInfo* TypeOfTable(lua_State* L, int index);

  // Pushes a typed result of a value-type kind as a box.
  void PushTypedValue(lua_State* L, engine::TypedKind kind, const engine::TypedSlot& value);

  // Whether environments made from now on call typed members on their typed
  // path (on by default). Off, every call takes the generic Value path: tests
  // and benchmarks compare the two.
  static bool TypedCalls();
  static void SetTypedCalls(bool on);
  // What TypedCalls() was when this environment was made.
  bool typedCalls() const { return typedCalls_; }

  struct Method;
  struct Slot;

 private:
  Slot& SlotFor(const engine::TypeInfo* type);
  void BuildClassTable(lua_State* L, Slot& slot);
  void BuildBoxMetatable(lua_State* L, Slot& slot);
  void PushBox(lua_State* L, engine::Value value, Slot& slot);
  template <typename T>
  void PushValueOf(lua_State* L, engine::Value::Kind kind, const engine::TypedSlot& v);

  bool typedCalls_;
  std::unordered_map<const engine::TypeInfo*, std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> valueTypeSlots_;  // by Value::Kind
};
