#include "src/lua/binding/LuaClassExport.h"

#include <concepts>
#include <exception>
#include <span>
#include <string_view>

#include "engine/core/TypeName.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/ValueTraits.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaErrors.h"

using engine::MethodOverload;
using engine::PropertyInfo;
using engine::ReflectError;
using engine::TypeInfo;
using engine::Value;
using Kind = engine::Value::Kind;

struct LuaClassExport::Method {
  const TypeInfo* type;
  std::string what;  // "Transform.Find", as errors name it
  std::vector<const MethodOverload*> instance;
  std::vector<const MethodOverload*> statics;
};

struct LuaClassExport::Slot {
  const TypeInfo* type = nullptr;  // null: unregistered instances and callables
  std::string fullName;
  std::string name;
  int classTable = LUA_NOREF;
  // name -> method closure | light userdata (PropertyInfo*) | false (no such member)
  int members = LUA_NOREF;
  int boxMetatable = LUA_NOREF;
  std::deque<Method> methods;  // stable addresses: closures point at them
};

namespace {

using Slot = LuaClassExport::Slot;
using Method = LuaClassExport::Method;

// Metatable field of class and enum tables: the TypeInfo they stand for.
char kTypeKey;

Slot& SlotOf(lua_State* L) { return *static_cast<Slot*>(lua_touserdata(L, lua_upvalueindex(2))); }

void NeedStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n)) throw ReflectError("Lua stack overflow");
}

// Names the member in an error that doesn't name it yet.
[[noreturn]] void Rethrow(const std::string& what, const std::exception& e) {
  std::string_view message = e.what();
  if (message.starts_with(what)) throw ReflectError(std::string(message));
  throw ReflectError(what + ": " + std::string(message));
}

std::string KeyText(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) return lua_tostring(L, index);
  return std::string("(a ") + luaL_typename(L, index) + " key)";
}

std::string OperandName(lua_State* L, int index) {
  if (LuaBox* box = LuaBox::Get(L, index)) return box->value.TypeName();
  return luaL_typename(L, index);
}

int IsNull(lua_State* L) {
  if (LuaBox* box = LuaBox::Get(L, 1))
    lua_pushboolean(L, box->value.IsNullLike());
  else
    lua_pushboolean(L, lua_isnoneornil(L, 1));
  return 1;
}

int TableName(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

bool Fits(const Value& v, const TypeInfo* type) {
  if (const auto* ref = v.GetIf<engine::Ref<engine::Object>>()) return type->IsInstance(ref->raw());
  if (v.kind() == Kind::Instance) {
    const TypeInfo* t = v.AsInstance().type;
    return t && t->IsSubclassOf(type);
  }
  if (type->kind() == engine::TypeKind::ValueType) return v.TypeName() == type->name();
  return false;
}

std::vector<Value> Args(lua_State* L, int first, int last) {
  std::vector<Value> out;
  if (last >= first) out.reserve(static_cast<size_t>(last - first + 1));
  for (int i = first; i <= last; ++i) {
    try {
      out.push_back(LuaConvert::ToValue(L, i));
    } catch (const std::exception& e) {
      throw ReflectError("argument " + std::to_string(i - first + 1) + ": " + e.what());
    }
  }
  return out;
}

std::string ArgTypes(std::span<const Value> args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i].TypeName();
  }
  return out;
}

// Chooses the overload and calls it. Beyond TypeInfo's choice by count and
// types: an empty table may stand for an empty map, and a script may pass
// placeholders for out parameters.
std::vector<Value> Invoke(const std::vector<const MethodOverload*>& candidates, Value& self,
                          const std::vector<Value>& args, const std::string& what) {
  const MethodOverload* chosen = TypeInfo::SelectOverload(candidates, args);
  std::vector<Value> adjusted;
  bool useAdjusted = false;
  if (!chosen) {
    bool hasEmpty = false;
    adjusted = args;
    for (Value& a : adjusted)
      if (a.kind() == Kind::List && a.AsList().empty()) {
        a = Value(Value::MapType{});
        hasEmpty = true;
      }
    if (hasEmpty && (chosen = TypeInfo::SelectOverload(candidates, adjusted))) useAdjusted = true;
  }
  if (!chosen) {
    for (const MethodOverload* c : candidates) {
      if (!c->HasOut() || args.size() <= c->MaxArgs() || args.size() > c->params.size()) continue;
      std::vector<Value> reduced;
      for (size_t i = 0; i < args.size(); ++i)
        if (!c->params[i].out) reduced.push_back(args[i]);
      if (TypeInfo::SelectOverload({c}, reduced)) {
        chosen = c;
        adjusted = std::move(reduced);
        useAdjusted = true;
        break;
      }
    }
  }
  // With a single candidate its own conversion error is the clearest message.
  if (!chosen && candidates.size() == 1) chosen = candidates[0];
  if (!chosen) throw ReflectError(what + ": no overload takes (" + ArgTypes(args) + ")");
  return TypeInfo::Call(*chosen, self, useAdjusted ? adjusted : args, what);
}

int PushResults(lua_State* L, const std::vector<Value>& results) {
  NeedStack(L, static_cast<int>(results.size()) + 4);
  for (const Value& r : results) LuaConvert::Push(L, r);
  return static_cast<int>(results.size());
}

int MethodCall(lua_State* L) {
  auto* m = static_cast<Method*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = lua_gettop(L);
  LuaBox* self = n >= 1 ? LuaBox::Get(L, 1) : nullptr;
  bool asInstance = !m->instance.empty() && self && (m->statics.empty() || Fits(self->value, m->type));
  std::vector<Value> results;
  try {
    if (asInstance) {
      std::vector<Value> args = Args(L, 2, n);
      results = Invoke(m->instance, self->value, args, m->what);
    } else if (!m->statics.empty()) {
      std::vector<Value> args = Args(L, 1, n);
      Value none;
      results = Invoke(m->statics, none, args, m->what);
    } else {
      throw ReflectError("the receiver is missing (call it with ':' on a " + m->type->name() + ")");
    }
  } catch (const std::exception& e) {
    Rethrow(m->what, e);
  }
  return PushResults(L, results);
}

// Pushes the member entry for the key at `key`, resolving and caching it in
// the member table (upvalue 1) the first time; returns its Lua type.
int MemberEntry(lua_State* L, Slot& s, int key) {
  NeedStack(L, 4);
  lua_pushvalue(L, key);
  int t = lua_rawget(L, lua_upvalueindex(1));
  if (t != LUA_TNIL) return t;
  lua_pop(L, 1);
  if (lua_type(L, key) != LUA_TSTRING) {
    lua_pushboolean(L, 0);
    return LUA_TBOOLEAN;
  }
  size_t len = 0;
  const char* k = lua_tolstring(L, key, &len);
  std::string name(k, len);
  if (name == "IsNull") {
    lua_pushcfunction(L, &IsNull);
  } else if (const PropertyInfo* p = s.type ? s.type->FindProperty(name) : nullptr) {
    lua_pushlightuserdata(L, const_cast<PropertyInfo*>(p));
  } else {
    std::vector<const MethodOverload*> instance, statics;
    if (s.type) {
      instance = s.type->FindOverloads(name, false);
      statics = s.type->FindOverloads(name, true);
    }
    if (instance.empty() && statics.empty()) {
      lua_pushboolean(L, 0);
    } else {
      s.methods.push_back(Method{s.type, s.name + "." + name, std::move(instance), std::move(statics)});
      lua_pushlightuserdata(L, &s.methods.back());
      lua_pushcclosure(L, &LuaErrors::Function<&MethodCall>, 1);
    }
  }
  lua_pushvalue(L, key);
  lua_pushvalue(L, -2);
  lua_rawset(L, lua_upvalueindex(1));
  return lua_type(L, -1);
}

// ---- userdata -----------------------------------------------------------

int BoxIndex(lua_State* L) {
  Slot& s = SlotOf(L);
  int t = MemberEntry(L, s, 2);
  if (t == LUA_TFUNCTION) return 1;
  if (t == LUA_TLIGHTUSERDATA) {
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    LuaBox* box = LuaBox::Get(L, 1);
    if (!box) throw ReflectError(s.fullName + ": not an instance");
    Value result;
    try {
      result = p->get(box->value);
    } catch (const std::exception& e) {
      Rethrow(s.name + "." + p->name, e);
    }
    LuaConvert::Push(L, result);
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int BoxNewIndex(lua_State* L) {
  Slot& s = SlotOf(L);
  int t = MemberEntry(L, s, 2);
  if (t == LUA_TLIGHTUSERDATA) {
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    std::string what = s.name + "." + p->name;
    if (!p->set) throw ReflectError(what + " is read-only");
    LuaBox* box = LuaBox::Get(L, 1);
    if (!box) throw ReflectError(s.fullName + ": not an instance");
    try {
      p->set(box->value, LuaConvert::ToValue(L, 3));
    } catch (const std::exception& e) {
      Rethrow(what, e);
    }
    return 0;
  }
  if (t == LUA_TFUNCTION) throw ReflectError(s.name + "." + KeyText(L, 2) + " is a method and can't be assigned");
  throw ReflectError(s.fullName + " has no member '" + KeyText(L, 2) + "'");
}

int BoxEq(lua_State* L) {
  LuaBox* a = LuaBox::Get(L, 1);
  LuaBox* b = LuaBox::Get(L, 2);
  bool equal = false;
  if (a && b && a->value.kind() == b->value.kind()) {
    const Value& x = a->value;
    const Value& y = b->value;
    switch (x.kind()) {
      case Kind::Object:
        equal = x.GetIf<engine::Ref<engine::Object>>()->raw() == y.GetIf<engine::Ref<engine::Object>>()->raw();
        break;
      case Kind::Instance: equal = x.AsInstance().ptr == y.AsInstance().ptr; break;
      case Kind::Vector2: equal = *x.GetIf<engine::Vector2>() == *y.GetIf<engine::Vector2>(); break;
      case Kind::Vector3: equal = *x.GetIf<engine::Vector3>() == *y.GetIf<engine::Vector3>(); break;
      case Kind::Vector4: equal = *x.GetIf<engine::Vector4>() == *y.GetIf<engine::Vector4>(); break;
      case Kind::Quaternion: equal = *x.GetIf<engine::Quaternion>() == *y.GetIf<engine::Quaternion>(); break;
      case Kind::Color: equal = *x.GetIf<engine::Color>() == *y.GetIf<engine::Color>(); break;
      case Kind::Rect: equal = *x.GetIf<engine::Rect>() == *y.GetIf<engine::Rect>(); break;
      default: equal = a == b; break;
    }
  }
  lua_pushboolean(L, equal);
  return 1;
}

int BoxToString(lua_State* L) {
  LuaBox* box = LuaBox::Get(L, 1);
  std::string text;
  if (!box) {
    text = "?";
  } else if (box->value.kind() == Kind::Instance && !box->value.AsInstance().type && box->value.AsInstance().cpp) {
    text = engine::SimpleTypeName(*box->value.AsInstance().cpp);
  } else {
    text = box->value.ToString();
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// ---- value type operators ---------------------------------------------------

template <typename T>
bool Operand(lua_State* L, int index, T& out) {
  LuaBox* box = LuaBox::Get(L, index);
  if (!box) return false;
  if (const T* p = box->value.GetIf<T>()) {
    out = *p;
    return true;
  }
  try {
    out = engine::ValueTraits<T>::From(box->value);
    return true;
  } catch (const ReflectError&) {
    return false;
  }
}

template <typename T>
[[noreturn]] void BadOperands(lua_State* L, const char* op) {
  throw ReflectError(engine::SimpleTypeName<T>() + ": can't " + op + " " + OperandName(L, 1) + " and " +
                     OperandName(L, 2));
}

template <typename R>
int PushValue(lua_State* L, R r) {
  LuaConvert::Push(L, Value(r));
  return 1;
}

template <typename T>
int Add(lua_State* L) {
  T a, b;
  if (Operand(L, 1, a) && Operand(L, 2, b)) return PushValue(L, T(a + b));
  BadOperands<T>(L, "add");
}

template <typename T>
int Sub(lua_State* L) {
  T a, b;
  if (Operand(L, 1, a) && Operand(L, 2, b)) return PushValue(L, T(a - b));
  BadOperands<T>(L, "subtract");
}

template <typename T>
int Unm(lua_State* L) {
  T a;
  if (Operand(L, 1, a)) return PushValue(L, T(-a));
  BadOperands<T>(L, "negate");
}

template <typename T>
int Div(lua_State* L) {
  T a;
  if (Operand(L, 1, a) && lua_type(L, 2) == LUA_TNUMBER)
    return PushValue(L, T(a / static_cast<float>(lua_tonumber(L, 2))));
  BadOperands<T>(L, "divide");
}

template <typename T>
int Mul(lua_State* L) {
  T a, b;
  if (Operand(L, 1, a)) {
    if constexpr (requires(T x, float s) { { x * s } -> std::same_as<T>; })
      if (lua_type(L, 2) == LUA_TNUMBER) return PushValue(L, T(a * static_cast<float>(lua_tonumber(L, 2))));
    if constexpr (requires(T x, T y) { { x * y } -> std::same_as<T>; })
      if (Operand(L, 2, b)) return PushValue(L, T(a * b));
    if constexpr (requires(T x, engine::Vector3 v) { { x * v } -> std::same_as<engine::Vector3>; }) {
      engine::Vector3 v;
      if (Operand(L, 2, v)) return PushValue(L, engine::Vector3(a * v));
    }
  } else if (lua_type(L, 1) == LUA_TNUMBER && Operand(L, 2, b)) {
    if constexpr (requires(float s, T x) { { s * x } -> std::same_as<T>; })
      return PushValue(L, T(static_cast<float>(lua_tonumber(L, 1)) * b));
  }
  BadOperands<T>(L, "multiply");
}

void SetFunction(lua_State* L, const char* name, lua_CFunction fn) {
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, name);
}

// Sets the operators the C++ value type has on the metatable on top of the stack.
template <typename T>
void AddOperators(lua_State* L) {
  if constexpr (requires(T a, T b) { { a + b } -> std::same_as<T>; })
    SetFunction(L, "__add", &LuaErrors::Function<&Add<T>>);
  if constexpr (requires(T a, T b) { { a - b } -> std::same_as<T>; })
    SetFunction(L, "__sub", &LuaErrors::Function<&Sub<T>>);
  if constexpr (requires(T a) { { -a } -> std::same_as<T>; })
    SetFunction(L, "__unm", &LuaErrors::Function<&Unm<T>>);
  if constexpr (requires(T a, float s) { { a / s } -> std::same_as<T>; })
    SetFunction(L, "__div", &LuaErrors::Function<&Div<T>>);
  if constexpr (requires(T a, float s) { { a * s } -> std::same_as<T>; } ||
                requires(T a, T b) { { a * b } -> std::same_as<T>; })
    SetFunction(L, "__mul", &LuaErrors::Function<&Mul<T>>);
}

void AddOperators(lua_State* L, const TypeInfo* type) {
  std::type_index cpp = type->cppType();
  if (cpp == typeid(engine::Vector2)) AddOperators<engine::Vector2>(L);
  else if (cpp == typeid(engine::Vector3)) AddOperators<engine::Vector3>(L);
  else if (cpp == typeid(engine::Vector4)) AddOperators<engine::Vector4>(L);
  else if (cpp == typeid(engine::Quaternion)) AddOperators<engine::Quaternion>(L);
  else if (cpp == typeid(engine::Color)) AddOperators<engine::Color>(L);
  else if (cpp == typeid(engine::Rect)) AddOperators<engine::Rect>(L);
}

const std::type_info* ValueTypeOfKind(Kind kind) {
  switch (kind) {
    case Kind::Vector2: return &typeid(engine::Vector2);
    case Kind::Vector3: return &typeid(engine::Vector3);
    case Kind::Vector4: return &typeid(engine::Vector4);
    case Kind::Quaternion: return &typeid(engine::Quaternion);
    case Kind::Color: return &typeid(engine::Color);
    case Kind::Rect: return &typeid(engine::Rect);
    default: return nullptr;
  }
}

// ---- class tables -----------------------------------------------------------

int ClassIndex(lua_State* L) {
  Slot& s = SlotOf(L);
  int t = MemberEntry(L, s, 2);
  if (t == LUA_TFUNCTION) return 1;
  if (t == LUA_TLIGHTUSERDATA) {
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    if (!p->isStatic) {
      lua_pushnil(L);
      return 1;
    }
    Value none;
    Value result;
    try {
      result = p->get(none);
    } catch (const std::exception& e) {
      Rethrow(s.name + "." + p->name, e);
    }
    LuaConvert::Push(L, result);
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int ClassNewIndex(lua_State* L) {
  Slot& s = SlotOf(L);
  int t = MemberEntry(L, s, 2);
  if (t == LUA_TLIGHTUSERDATA) {
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    std::string what = s.name + "." + p->name;
    if (!p->isStatic) throw ReflectError(what + " is an instance member");
    if (!p->set) throw ReflectError(what + " is read-only");
    Value none;
    try {
      p->set(none, LuaConvert::ToValue(L, 3));
    } catch (const std::exception& e) {
      Rethrow(what, e);
    }
    return 0;
  }
  // Not a member: the script keeps its own key in the class table.
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

int ClassCall(lua_State* L) {
  Slot& s = SlotOf(L);
  if (s.type->constructors().empty()) throw ReflectError(s.fullName + " has no constructor");
  Value result;
  try {
    std::vector<Value> args = Args(L, 2, lua_gettop(L));
    result = s.type->Construct(args);
  } catch (const std::exception& e) {
    Rethrow(s.name, e);
  }
  LuaConvert::Push(L, result);
  return 1;
}

// nil's __index: `x:IsNull()` works on nil; anything else stays an error.
int NilIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "IsNull") {
    lua_pushcfunction(L, &IsNull);
    return 1;
  }
  throw ReflectError("attempt to index a nil value (field '" + KeyText(L, 2) + "')");
}

// Pushes the table at `ns` ("A.B") under the globals at `globals`, creating it.
int PushNamespace(lua_State* L, int globals, const std::string& ns) {
  lua_pushvalue(L, globals);
  size_t start = 0;
  while (start < ns.size()) {
    size_t end = ns.find('.', start);
    if (end == std::string::npos) end = ns.size();
    std::string_view part(ns.data() + start, end - start);
    lua_pushlstring(L, part.data(), part.size());
    if (lua_rawget(L, -2) != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    start = end + 1;
  }
  return lua_gettop(L);
}

void PushClosure(lua_State* L, const Slot& s, lua_CFunction fn) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.members);
  lua_pushlightuserdata(L, const_cast<Slot*>(&s));
  lua_pushcclosure(L, fn, 2);
}

}  // namespace

LuaClassExport::LuaClassExport(lua_State* L) {
  valueTypeMetatables_.assign(static_cast<size_t>(Kind::Type) + 1, LUA_NOREF);
  NeedStack(L, 12);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  int globals = lua_gettop(L);
  for (const TypeInfo* type : engine::TypeRegistry::Get().All()) {
    Slot& s = SlotFor(type);
    int holder = PushNamespace(L, globals, type->ns());
    const std::string& name = type->name();
    lua_pushlstring(L, name.data(), name.size());
    // A namespace of the same name may already be there: it becomes the class table.
    if (lua_rawget(L, holder) != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
    }
    BuildClassTable(L, s);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, holder);
    s.classTable = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, globals);
  }
  lua_pushnil(L);
  lua_createtable(L, 0, 1);
  SetFunction(L, "__index", &LuaErrors::Function<&NilIndex>);
  lua_setmetatable(L, -2);
  lua_settop(L, globals - 1);
}

LuaClassExport::~LuaClassExport() = default;

LuaClassExport::Slot& LuaClassExport::SlotFor(const TypeInfo* type) {
  auto& slot = slots_[type];
  if (!slot) {
    slot = std::make_unique<Slot>();
    slot->type = type;
    slot->fullName = type ? type->fullName() : std::string("instance");
    slot->name = type ? type->name() : std::string("instance");
  }
  return *slot;
}

void LuaClassExport::BuildClassTable(lua_State* L, Slot& s) {
  int table = lua_gettop(L);
  const TypeInfo* type = s.type;
  if (type->kind() == engine::TypeKind::Enum) {
    for (const engine::EnumMember& m : type->enumMembers()) {
      lua_pushlstring(L, m.name.data(), m.name.size());
      lua_pushinteger(L, static_cast<lua_Integer>(m.value));
      lua_rawset(L, table);
    }
    lua_createtable(L, 0, 2);
  } else {
    if (s.members == LUA_NOREF) {
      lua_newtable(L);
      s.members = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_createtable(L, 0, 6);
    PushClosure(L, s, &LuaErrors::Function<&ClassIndex>);
    lua_setfield(L, -2, "__index");
    PushClosure(L, s, &LuaErrors::Function<&ClassNewIndex>);
    lua_setfield(L, -2, "__newindex");
    PushClosure(L, s, &LuaErrors::Function<&ClassCall>);
    lua_setfield(L, -2, "__call");
  }
  lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
  lua_rawsetp(L, -2, &kTypeKey);
  lua_pushlstring(L, s.fullName.data(), s.fullName.size());
  lua_pushcclosure(L, &TableName, 1);
  lua_setfield(L, -2, "__tostring");
  lua_setmetatable(L, table);
}

void LuaClassExport::BuildBoxMetatable(lua_State* L, Slot& s) {
  NeedStack(L, 6);
  if (s.members == LUA_NOREF) {
    lua_newtable(L);
    s.members = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_createtable(L, 0, 12);
  PushClosure(L, s, &LuaErrors::Function<&BoxIndex>);
  lua_setfield(L, -2, "__index");
  PushClosure(L, s, &LuaErrors::Function<&BoxNewIndex>);
  lua_setfield(L, -2, "__newindex");
  SetFunction(L, "__gc", &LuaBox::Collect);
  SetFunction(L, "__eq", &LuaErrors::Function<&BoxEq>);
  SetFunction(L, "__tostring", &LuaErrors::Function<&BoxToString>);
  lua_pushlstring(L, s.fullName.data(), s.fullName.size());
  lua_setfield(L, -2, "__name");
  // Scripts can't reach (and break) the metatable of engine values.
  lua_pushlstring(L, s.fullName.data(), s.fullName.size());
  lua_setfield(L, -2, "__metatable");
  if (s.type && s.type->kind() == engine::TypeKind::ValueType) AddOperators(L, s.type);
  s.boxMetatable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaClassExport::PushClassTable(lua_State* L, const TypeInfo* type) {
  NeedStack(L, 1);
  auto it = slots_.find(type);
  if (type && it != slots_.end() && it->second->classTable != LUA_NOREF)
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second->classTable);
  else
    lua_pushnil(L);
}

void LuaClassExport::PushBoxMetatable(lua_State* L, const TypeInfo* type) {
  Slot& s = SlotFor(type);
  if (s.boxMetatable == LUA_NOREF) BuildBoxMetatable(L, s);
  NeedStack(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.boxMetatable);
}

void LuaClassExport::PushValueTypeMetatable(lua_State* L, Kind kind) {
  int& ref = valueTypeMetatables_[static_cast<size_t>(kind)];
  if (ref == LUA_NOREF) {
    const std::type_info* cpp = ValueTypeOfKind(kind);
    const TypeInfo* type = cpp ? engine::TypeRegistry::Get().Find(std::type_index(*cpp)) : nullptr;
    Slot& s = SlotFor(type);
    if (s.boxMetatable == LUA_NOREF) BuildBoxMetatable(L, s);
    ref = s.boxMetatable;
  }
  NeedStack(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

const TypeInfo* LuaClassExport::TypeOfTable(lua_State* L, int index) {
  if (!lua_checkstack(L, 2) || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgetp(L, -1, &kTypeKey);
  const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  return type;
}
