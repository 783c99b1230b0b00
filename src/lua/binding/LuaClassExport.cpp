#include "src/lua/binding/LuaClassExport.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/TypeName.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/ValueTraits.h"
#include "src/lua/binding/LuaBlackList.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaClassTable.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaErrors.h"
#include "src/lua/binding/LuaTypedCall.h"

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
  // The same overloads as the typed path sees them, and the class view the
  // method was resolved for (a receiver of that view needs no class test).
  std::vector<LuaTypedCall::Overload> instanceTyped;
  std::vector<LuaTypedCall::Overload> staticTyped;
  const LuaClassExport::Slot* slot = nullptr;
};

// A member as scripts reach it: a property, or a function (a method's
// closure or a built-in, by registry reference), or neither.
struct Member {
  const PropertyInfo* property = nullptr;
  int function = LUA_NOREF;
};

struct LuaClassExport::Slot {
  const TypeInfo* type = nullptr;  // null: unregistered instances and callables
  std::string fullName;
  std::string name;
  int classTable = LUA_NOREF;
  int boxMetatable = LUA_NOREF;
  // The names resolved so far, as keys of a Lua table: it keeps their strings
  // alive, so an interned short name has one address for the life of the
  // state and `byAddress` can look members up by it.
  int anchors = LUA_NOREF;
  std::unordered_map<const char*, Member> byAddress;
  // A small direct-mapped cache in front of byAddress, for the hot members.
  struct Recent {
    const char* name = nullptr;
    const Member* member = nullptr;
  };
  std::array<Recent, 32> recent{};
  std::unordered_map<std::string, Member> byText;  // names too long to be interned
  std::deque<Method> methods;                       // stable addresses: closures point at them
  // The members resolved so far, as one Lua table the metamethods look a key
  // up in: a method's function, or a property's Member as a light userdata.
  int members = LUA_NOREF;
  LuaClassExport* owner = nullptr;
  // The constructors as the typed path sees them, made on the first call.
  bool constructorsPrepared = false;
  std::vector<LuaTypedCall::Overload> constructors;
  // By argument count: the only constructor taking that many, or -1.
  std::array<int, LuaTypedCall::kMaxArgs + 1> constructorByCount{};
};

namespace {

using Slot = LuaClassExport::Slot;
using Method = LuaClassExport::Method;

// Class-table closures carry their slot as upvalue 1; userdata carry it in the box.
Slot& SlotOf(lua_State* L) { return *static_cast<Slot*>(lua_touserdata(L, lua_upvalueindex(1))); }

Slot* SlotOfBox(const LuaBox* box) { return static_cast<Slot*>(const_cast<void*>(box->view)); }

const Member kNoMember{};
// Lua 5.3 interns strings of up to 40 bytes: one object per text.
constexpr size_t kInternedName = 32;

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
  const std::type_info* cpp = Value::ValueTypeOf(v.kind());
  return cpp && type->cppType() == std::type_index(*cpp);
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

// The converted arguments of a method call: a few of them without touching
// the heap, as most calls pass few.
class ArgBuffer {
 public:
  ArgBuffer(lua_State* L, int first, int last) {
    size_t n = last >= first ? static_cast<size_t>(last - first + 1) : 0;
    if (n > kInline) {
      heap_ = Args(L, first, last);
      view_ = heap_;
      return;
    }
    auto* slots = reinterpret_cast<Value*>(storage_);
    for (size_t i = 0; i < n; ++i) {
      try {
        new (slots + i) Value(LuaConvert::ToValue(L, first + static_cast<int>(i)));
      } catch (const std::exception& e) {
        throw ReflectError("argument " + std::to_string(i + 1) + ": " + e.what());
      }
      ++constructed_;
    }
    view_ = std::span<const Value>(slots, n);
  }
  ~ArgBuffer() {
    auto* slots = reinterpret_cast<Value*>(storage_);
    for (size_t i = 0; i < constructed_; ++i) slots[i].~Value();
  }
  ArgBuffer(const ArgBuffer&) = delete;
  ArgBuffer& operator=(const ArgBuffer&) = delete;

  std::span<const Value> view() const { return view_; }

 private:
  static constexpr size_t kInline = 6;
  alignas(Value) unsigned char storage_[sizeof(Value) * kInline];
  size_t constructed_ = 0;
  std::vector<Value> heap_;
  std::span<const Value> view_;
};

// An empty table converts to an empty list; it may stand for an empty map.
bool IsEmptyList(const Value& v) { return v.kind() == Kind::List && v.AsList().empty(); }

// Chooses the overload and calls it. Beyond TypeInfo's choice by count and
// types: an empty table may stand for an empty map, and a script may pass
// placeholders for out parameters.
std::vector<Value> Invoke(const std::vector<const MethodOverload*>& candidates, Value& self,
                          std::span<const Value> args, const std::string& what) {
  // A single overload is called as it is: its own conversion errors are the
  // clearest message, and its defaults and out parameters work the same.
  if (candidates.size() == 1 && args.size() <= candidates[0]->MaxArgs() &&
      std::none_of(args.begin(), args.end(), IsEmptyList))
    return TypeInfo::Call(*candidates[0], self, args, what);
  const MethodOverload* chosen = TypeInfo::SelectOverload(candidates, args);
  std::vector<Value> adjusted;
  bool useAdjusted = false;
  if (!chosen) {
    bool hasEmpty = false;
    adjusted.assign(args.begin(), args.end());
    for (Value& a : adjusted)
      if (IsEmptyList(a)) {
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
  if (!chosen) throw ReflectError(what + ": no overload takes (" + TypeInfo::ArgTypes(args) + ")");
  return TypeInfo::Call(*chosen, self, useAdjusted ? std::span<const Value>(adjusted) : args, what);
}

int PushResults(lua_State* L, const std::vector<Value>& results) {
  LuaConvert::NeedStack(L, static_cast<int>(results.size()) + 4);
  for (const Value& r : results) LuaConvert::Push(L, r);
  return static_cast<int>(results.size());
}

// ---- the typed path -------------------------------------------------------------

int PushTypedResults(lua_State* L, LuaClassExport& owner, const engine::TypedCall& c, engine::TypedResult* results,
                     size_t count) {
  // A C function always has LUA_MINSTACK (20) free slots, and typed calls
  // have at most kMaxResults results (a box takes one more slot while its
  // metatable is set); object pushes make room themselves.
  static_assert(LuaTypedCall::kMaxResults + 2 <= LUA_MINSTACK);
  for (size_t i = 0; i < count; ++i)
    if (!LuaTypedCall::PushScalar(L, c.results[i], results[i])) owner.PushTypedValue(L, c.results[i], results[i].v);
  return static_cast<int>(count);
}

// Runs overload `o` on the typed path, or `generic` (the generic body of the
// same call) when the typed path doesn't take these arguments. Nothing has
// been called when it hands over.
int RunTyped(lua_State* L, LuaClassExport& owner, const LuaTypedCall::Overload& o, Value* self, bool checked,
             int first, int count, const std::string& what, LuaErrors::Body generic, bool firstResultOnly) {
  if (count < 0 || static_cast<size_t>(count) > o.visible.size()) return generic(L);
  engine::TypedSlot args[LuaTypedCall::kMaxArgs];
  if (!LuaTypedCall::ReadArgs(L, o, first, count, args)) return generic(L);
  LuaTypedCall::Results held(o.typed->results.size());
  engine::TypedResult* results = held.data();
  bool ok = false;
  try {
    ok = o.typed->call(*o.typed, self, checked, args, results);
  } catch (const engine::reflect_detail::ArgumentError& e) {
    throw ReflectError(TypeInfo::ArgumentFailure(*o.overload, e.index, e.what(), what));
  } catch (const std::exception& e) {
    Rethrow(what, e);
  }
  if (!ok) return generic(L);
  size_t n = o.typed->results.size();
  if (firstResultOnly) {
    if (n == 0) {
      lua_pushnil(L);
      return 1;
    }
    n = 1;
  }
  return PushTypedResults(L, owner, *o.typed, results, n);
}

std::vector<LuaTypedCall::Overload> PrepareAll(const std::vector<const MethodOverload*>& overloads, bool* anyTyped) {
  std::vector<LuaTypedCall::Overload> out;
  out.reserve(overloads.size());
  for (const MethodOverload* o : overloads) {
    out.push_back(LuaTypedCall::Prepare(*o));
    if (out.back().typed) *anyTyped = true;
  }
  return out;
}

int MethodCall(lua_State* L);

// A method with at least one typed overload.
int TypedMethodCall(lua_State* L) {
  auto* m = static_cast<Method*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int n = lua_gettop(L);
  LuaBox* self = n >= 1 ? LuaBox::Get(L, 1) : nullptr;
  const bool asInstance = !m->instance.empty() && self && (m->statics.empty() || Fits(self->value, m->type));
  if (!asInstance && m->statics.empty()) return MethodCall(L);
  const std::vector<LuaTypedCall::Overload>& candidates = asInstance ? m->instanceTyped : m->staticTyped;
  const int first = asInstance ? 2 : 1;
  const int count = n - first + 1;
  const int pick = LuaTypedCall::Select(L, candidates, first, count, false);
  if (pick < 0 || !candidates[static_cast<size_t>(pick)].typed) return MethodCall(L);
  return RunTyped(L, *m->slot->owner, candidates[static_cast<size_t>(pick)], asInstance ? &self->value : nullptr,
                  asInstance && self->view == m->slot, first, count, m->what, &MethodCall, false);
}

int MethodCall(lua_State* L) {
  auto* m = static_cast<Method*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = lua_gettop(L);
  LuaBox* self = n >= 1 ? LuaBox::Get(L, 1) : nullptr;
  bool asInstance = !m->instance.empty() && self && (m->statics.empty() || Fits(self->value, m->type));
  std::vector<Value> results;
  try {
    if (asInstance) {
      ArgBuffer args(L, 2, n);
      results = Invoke(m->instance, self->value, args.view(), m->what);
    } else if (!m->statics.empty()) {
      ArgBuffer args(L, 1, n);
      Value none;
      results = Invoke(m->statics, none, args.view(), m->what);
    } else {
      throw ReflectError("the receiver is missing (call it with ':' on a " + m->type->name() + ")");
    }
  } catch (const std::exception& e) {
    Rethrow(m->what, e);
  }
  return PushResults(L, results);
}

Member Resolve(lua_State* L, Slot& s, const std::string& name) {
  Member m;
  if (name == "IsNull") {
    lua_pushcfunction(L, &IsNull);
    m.function = luaL_ref(L, LUA_REGISTRYINDEX);
    return m;
  }
  if (!s.type) return m;
  const LuaBlackList& blackList = LuaBlackList::Default();
  if (blackList.HidesMember(*s.type, name)) return m;
  if (const PropertyInfo* p = s.type->FindProperty(name)) {
    m.property = p;
    return m;
  }
  std::vector<const MethodOverload*> instance = s.type->FindOverloads(name, false);
  std::vector<const MethodOverload*> statics = s.type->FindOverloads(name, true);
  // Extension methods only where the class has no member of that name.
  if (instance.empty() && statics.empty()) instance = s.type->FindExtensionOverloads(name);
  instance = blackList.Visible(*s.type, name, std::move(instance));
  statics = blackList.Visible(*s.type, name, std::move(statics));
  if (instance.empty() && statics.empty()) return m;
  s.methods.push_back(Method{s.type, s.name + "." + name, std::move(instance), std::move(statics), {}, {}, &s});
  Method& method = s.methods.back();
  bool anyTyped = false;
  if (s.owner->typedCalls()) {
    method.instanceTyped = PrepareAll(method.instance, &anyTyped);
    method.staticTyped = PrepareAll(method.statics, &anyTyped);
  }
  lua_pushlightuserdata(L, &method);
  lua_pushcclosure(L, anyTyped ? &LuaErrors::Function<&TypedMethodCall> : &LuaErrors::Function<&MethodCall>, 1);
  m.function = luaL_ref(L, LUA_REGISTRYINDEX);
  return m;
}

// The member named by the key at `key`, resolved from the description the
// first time and cached.
// `numbersToo`: a number key may be read as its text (it is turned into a
// string in place, so only where the key isn't used afterwards).
const Member& FindMember(lua_State* L, Slot& s, int key, bool numbersToo = false) {
  if (!numbersToo && lua_type(L, key) != LUA_TSTRING) return kNoMember;
  size_t len = 0;
  const char* k = lua_tolstring(L, key, &len);
  if (!k) return kNoMember;
  auto& recent = s.recent[(reinterpret_cast<uintptr_t>(k) >> 4) % s.recent.size()];
  if (recent.name == k && len <= kInternedName) return *recent.member;
  if (len <= kInternedName) {
    if (auto it = s.byAddress.find(k); it != s.byAddress.end()) {
      recent = {k, &it->second};
      return it->second;
    }
  } else if (auto it = s.byText.find(std::string(k, len)); it != s.byText.end()) {
    return it->second;
  }
  LuaConvert::NeedStack(L, 4);
  Member m = Resolve(L, s, std::string(k, len));
  if (len > kInternedName) return s.byText[std::string(k, len)] = m;
  if (s.anchors == LUA_NOREF) {
    lua_newtable(L);
    s.anchors = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.anchors);
  lua_pushvalue(L, key);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return s.byAddress[k] = m;
}

// Records a resolved member under the string key at `key` in the slot's
// member table, so the next lookup of that name is one raw table access.
void RememberMember(lua_State* L, Slot& s, int key, const Member& m) {
  if (lua_type(L, key) != LUA_TSTRING || (!m.property && m.function == LUA_NOREF)) return;
  LuaConvert::NeedStack(L, 4);
  if (s.members == LUA_NOREF) {
    lua_newtable(L);
    s.members = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.members);
  lua_pushvalue(L, key);
  if (m.property)
    lua_pushlightuserdata(L, const_cast<Member*>(&m));
  else
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.function);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// The member table lookup of the metamethods: pushes the method function
// and returns LUA_TFUNCTION, or sets `member` and returns
// LUA_TLIGHTUSERDATA (nothing pushed), or returns LUA_TNIL (nothing pushed).
int LookUpMember(lua_State* L, int members, int key, const Member** member) {
  if (lua_type(L, key) != LUA_TSTRING || lua_type(L, members) != LUA_TTABLE) return LUA_TNIL;
  lua_pushvalue(L, key);
  const int t = lua_rawget(L, members);
  if (t == LUA_TFUNCTION) return t;
  if (t == LUA_TLIGHTUSERDATA) *member = static_cast<const Member*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return t == LUA_TLIGHTUSERDATA ? t : LUA_TNIL;
}

// ---- userdata -----------------------------------------------------------

LuaBox& SelfBox(lua_State* L) {
  LuaBox* box = LuaBox::Get(L, 1);
  if (!box || !box->view) throw ReflectError("not an engine value");
  return *box;
}

int ReadProperty(lua_State* L, Slot& s, LuaBox& box, const Member& m) {
  if (const engine::TypedCall* c = s.owner->typedCalls() ? m.property->typedGet.get() : nullptr) {
    LuaTypedCall::Results held(1);
    engine::TypedResult* results = held.data();
    bool ok = false;
    try {
      ok = c->results.size() == 1 && c->call(*c, &box.value, SlotOfBox(&box) == &s, nullptr, results);
    } catch (const std::exception& e) {
      Rethrow(s.name + "." + m.property->name, e);
    }
    if (ok) return PushTypedResults(L, *s.owner, *c, results, 1);
  }
  Value result;
  try {
    result = m.property->get(box.value);
  } catch (const std::exception& e) {
    Rethrow(s.name + "." + m.property->name, e);
  }
  LuaConvert::Push(L, result);
  return 1;
}

// Upvalues of the box metamethods: the member table, the slot.
int BoxIndex(lua_State* L) {
  LuaBox& box = SelfBox(L);
  Slot& s = *SlotOfBox(&box);
  if (lua_touserdata(L, lua_upvalueindex(2)) == &s) {
    const Member* found = nullptr;
    const int t = LookUpMember(L, lua_upvalueindex(1), 2, &found);
    if (t == LUA_TFUNCTION) return 1;
    if (t == LUA_TLIGHTUSERDATA) return ReadProperty(L, s, box, *found);
  }
  const Member& m = FindMember(L, s, 2, true);
  RememberMember(L, s, 2, m);
  if (m.function != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.function);
    return 1;
  }
  if (!m.property) {
    lua_pushnil(L);
    return 1;
  }
  return ReadProperty(L, s, box, m);
}

void WriteProperty(lua_State* L, Slot& s, LuaBox& box, const PropertyInfo* p) {
  if (!p->set) throw ReflectError(s.name + "." + p->name + " is read-only");
  if (const engine::TypedCall* c = s.owner->typedCalls() ? p->typedSet.get() : nullptr) {
    engine::TypedSlot value;
    if (c->args.size() == 1 && LuaTypedCall::ReadValue(L, 3, c->args[0], value)) {
      LuaTypedCall::Results held(c->results.size());
      engine::TypedResult* results = held.data();
      bool ok = false;
      try {
        ok = c->results.size() <= LuaTypedCall::kMaxResults &&
             c->call(*c, &box.value, SlotOfBox(&box) == &s, &value, results);
      } catch (const std::exception& e) {
        Rethrow(s.name + "." + p->name, e);
      }
      if (ok) return;
    }
  }
  try {
    // An engine value is passed in place; the setter copies what it keeps.
    if (LuaBox* arg = LuaBox::Get(L, 3))
      p->set(box.value, arg->value);
    else
      p->set(box.value, LuaConvert::ToValue(L, 3));
  } catch (const std::exception& e) {
    Rethrow(s.name + "." + p->name, e);
  }
}

int BoxNewIndex(lua_State* L) {
  LuaBox& box = SelfBox(L);
  Slot& s = *SlotOfBox(&box);
  if (lua_touserdata(L, lua_upvalueindex(2)) == &s) {
    const Member* found = nullptr;
    const int t = LookUpMember(L, lua_upvalueindex(1), 2, &found);
    if (t == LUA_TLIGHTUSERDATA) {
      WriteProperty(L, s, box, found->property);
      return 0;
    }
    if (t == LUA_TFUNCTION) lua_pop(L, 1);
  }
  const Member& m = FindMember(L, s, 2, true);
  RememberMember(L, s, 2, m);
  if (m.property) {
    WriteProperty(L, s, box, m.property);
    return 0;
  }
  if (m.function != LUA_NOREF) throw ReflectError(s.name + "." + KeyText(L, 2) + " is a method and can't be assigned");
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

// ---- class tables -----------------------------------------------------------

int ClassIndex(lua_State* L) {
  Slot& s = SlotOf(L);
  const Member& m = FindMember(L, s, 2);
  if (m.function != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.function);
    // Kept in the class table itself: the next `Class.Method` is a raw read.
    // (Assigning to that name shadows the method, as it did before.)
    if (lua_type(L, 1) == LUA_TTABLE && lua_type(L, 2) == LUA_TSTRING) {
      lua_pushvalue(L, 2);
      lua_pushvalue(L, -2);
      lua_rawset(L, 1);
    }
    return 1;
  }
  // Instance properties aren't reachable from the class table.
  if (!m.property || !m.property->isStatic) {
    lua_pushnil(L);
    return 1;
  }
  if (const engine::TypedCall* c = s.owner->typedCalls() ? m.property->typedGet.get() : nullptr) {
    LuaTypedCall::Results held(1);
    engine::TypedResult* results = held.data();
    bool ok = false;
    try {
      ok = c->results.size() == 1 && c->call(*c, nullptr, false, nullptr, results);
    } catch (const std::exception& e) {
      Rethrow(s.name + "." + m.property->name, e);
    }
    if (ok) return PushTypedResults(L, *s.owner, *c, results, 1);
  }
  Value none;
  Value result;
  try {
    result = m.property->get(none);
  } catch (const std::exception& e) {
    Rethrow(s.name + "." + m.property->name, e);
  }
  LuaConvert::Push(L, result);
  return 1;
}

int ClassNewIndex(lua_State* L) {
  Slot& s = SlotOf(L);
  const Member& m = FindMember(L, s, 2);
  if (m.property) {
    const PropertyInfo* p = m.property;
    if (!p->isStatic) throw ReflectError(s.name + "." + p->name + " is an instance member");
    if (!p->set) throw ReflectError(s.name + "." + p->name + " is read-only");
    if (const engine::TypedCall* c = s.owner->typedCalls() ? p->typedSet.get() : nullptr) {
      engine::TypedSlot value;
      if (c->args.size() == 1 && c->results.size() <= LuaTypedCall::kMaxResults &&
          LuaTypedCall::ReadValue(L, 3, c->args[0], value)) {
        LuaTypedCall::Results held(c->results.size());
        engine::TypedResult* results = held.data();
        bool ok = false;
        try {
          ok = c->call(*c, nullptr, false, &value, results);
        } catch (const std::exception& e) {
          Rethrow(s.name + "." + p->name, e);
        }
        if (ok) return 0;
      }
    }
    Value none;
    try {
      p->set(none, LuaConvert::ToValue(L, 3));
    } catch (const std::exception& e) {
      Rethrow(s.name + "." + p->name, e);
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

int TypedClassCall(lua_State* L) {
  Slot& s = SlotOf(L);
  if (!s.constructorsPrepared) {
    s.constructorsPrepared = true;
    bool anyTyped = false;
    std::vector<const MethodOverload*> all;
    for (const MethodOverload& c : s.type->constructors()) all.push_back(&c);
    s.constructors = PrepareAll(all, &anyTyped);
    if (!anyTyped) s.constructors.clear();
    for (size_t n = 0; n < s.constructorByCount.size(); ++n) {
      int only = -1;
      int fits = 0;
      for (size_t c = 0; c < s.constructors.size(); ++c)
        if (n >= s.constructors[c].minArgs && n <= s.constructors[c].maxArgs) {
          only = static_cast<int>(c);
          ++fits;
        }
      s.constructorByCount[n] = fits == 1 ? only : -1;
    }
  }
  if (s.constructors.empty()) return ClassCall(L);
  const int count = lua_gettop(L) - 1;
  // One constructor of that count is the choice (Select's first test).
  const int pick = count >= 0 && static_cast<size_t>(count) < s.constructorByCount.size() &&
                           s.constructorByCount[static_cast<size_t>(count)] >= 0
                       ? s.constructorByCount[static_cast<size_t>(count)]
                       : LuaTypedCall::Select(L, s.constructors, 2, count, true);
  if (pick < 0 || !s.constructors[static_cast<size_t>(pick)].typed) return ClassCall(L);
  return RunTyped(L, *s.owner, s.constructors[static_cast<size_t>(pick)], nullptr, false, 2, count, s.name,
                  &ClassCall, true);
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
  lua_pushlightuserdata(L, const_cast<Slot*>(&s));
  lua_pushcclosure(L, fn, 1);
}

}  // namespace

LuaClassExport::LuaClassExport(lua_State* L) : typedCalls_(TypedCalls()) {
  valueTypeSlots_.assign(static_cast<size_t>(Kind::Type) + 1, nullptr);
  LuaConvert::NeedStack(L, 12);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  int globals = lua_gettop(L);
  for (const TypeInfo* type : engine::TypeRegistry::Get().All()) {
    if (LuaBlackList::Default().HidesType(*type)) continue;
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
    slot->owner = this;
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
    lua_createtable(L, 0, 6);
    PushClosure(L, s, &LuaErrors::Function<&ClassIndex>);
    lua_setfield(L, -2, "__index");
    PushClosure(L, s, &LuaErrors::Function<&ClassNewIndex>);
    lua_setfield(L, -2, "__newindex");
    PushClosure(L, s, typedCalls_ ? &LuaErrors::Function<&TypedClassCall> : &LuaErrors::Function<&ClassCall>);
    lua_setfield(L, -2, "__call");
  }
  LuaClassTable::MarkMetatable(L, type);
  lua_pushlstring(L, s.fullName.data(), s.fullName.size());
  lua_pushcclosure(L, &TableName, 1);
  lua_setfield(L, -2, "__tostring");
  lua_setmetatable(L, table);
}

void LuaClassExport::BuildBoxMetatable(lua_State* L, Slot& s) {
  LuaConvert::NeedStack(L, 6);
  lua_createtable(L, 0, 12);
  if (s.members == LUA_NOREF) {
    lua_newtable(L);
    s.members = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.members);
  lua_pushlightuserdata(L, &s);
  lua_pushcclosure(L, &LuaErrors::Function<&BoxIndex>, 2);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.members);
  lua_pushlightuserdata(L, &s);
  lua_pushcclosure(L, &LuaErrors::Function<&BoxNewIndex>, 2);
  lua_setfield(L, -2, "__newindex");
  // A value type's box holds a plain copy with nothing to release: without a
  // finalizer the collector frees it like any other userdata, which is what
  // makes creating and dropping vectors cheap.
  if (!s.type || s.type->kind() != engine::TypeKind::ValueType) SetFunction(L, "__gc", &LuaBox::Collect);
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
  LuaConvert::NeedStack(L, 1);
  auto it = slots_.find(type);
  if (type && it != slots_.end() && it->second->classTable != LUA_NOREF)
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second->classTable);
  else
    lua_pushnil(L);
}

void LuaClassExport::PushBox(lua_State* L, Value value, Slot& s) {
  if (s.boxMetatable == LUA_NOREF) BuildBoxMetatable(L, s);
  LuaConvert::NeedStack(L, 2);
  LuaBox::Push(L, std::move(value), &s);
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.boxMetatable);
  lua_setmetatable(L, -2);
}

void LuaClassExport::PushBox(lua_State* L, Value value, const TypeInfo* type) {
  PushBox(L, std::move(value), SlotFor(type));
}

void LuaClassExport::PushValueBox(lua_State* L, Value value) {
  Slot*& slot = valueTypeSlots_[static_cast<size_t>(value.kind())];
  if (!slot) {
    const std::type_info* cpp = Value::ValueTypeOf(value.kind());
    slot = &SlotFor(cpp ? engine::TypeRegistry::Get().Find(std::type_index(*cpp)) : nullptr);
  }
  PushBox(L, std::move(value), *slot);
}

const TypeInfo* LuaClassExport::TypeOfTable(lua_State* L, int index) { return LuaClassTable::TypeOf(L, index); }

template <typename T>
void LuaClassExport::PushValueOf(lua_State* L, Kind kind, const engine::TypedSlot& v) {
  Slot*& slot = valueTypeSlots_[static_cast<size_t>(kind)];
  if (!slot) slot = &SlotFor(engine::TypeRegistry::Get().Find(std::type_index(typeid(T))));
  if (slot->boxMetatable == LUA_NOREF) BuildBoxMetatable(L, *slot);
  // The value is made in the box itself: no Value is moved on the way.
  void* p = lua_newuserdata(L, sizeof(LuaBox));
  new (p) LuaBox{LuaBox::kTag, static_cast<const LuaBox*>(p), slot, Value(v.Get<T>())};
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot->boxMetatable);
  lua_setmetatable(L, -2);
}

// The caller has made room on the stack (PushTypedResults).
void LuaClassExport::PushTypedValue(lua_State* L, engine::TypedKind kind, const engine::TypedSlot& v) {
  using engine::TypedKind;
  switch (kind) {
    case TypedKind::Vector2: return PushValueOf<engine::Vector2>(L, Kind::Vector2, v);
    case TypedKind::Vector3: return PushValueOf<engine::Vector3>(L, Kind::Vector3, v);
    case TypedKind::Vector4: return PushValueOf<engine::Vector4>(L, Kind::Vector4, v);
    case TypedKind::Quaternion: return PushValueOf<engine::Quaternion>(L, Kind::Quaternion, v);
    case TypedKind::Color: return PushValueOf<engine::Color>(L, Kind::Color, v);
    case TypedKind::Rect: return PushValueOf<engine::Rect>(L, Kind::Rect, v);
    default: lua_pushnil(L); return;
  }
}

namespace {
bool g_typedCalls = true;
}  // namespace

bool LuaClassExport::TypedCalls() { return g_typedCalls; }
void LuaClassExport::SetTypedCalls(bool on) { g_typedCalls = on; }
