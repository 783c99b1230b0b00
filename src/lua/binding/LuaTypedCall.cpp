/*
 * Picks an overload for the arguments on the Lua stack, and moves arguments and results between
 * the stack and typed slots. Prepare turns an overload into its visible parameters and ready-made
 * defaults, Select scores such overloads against the stack, ReadArgs fills the slots for the
 * chosen one, and PushScalar pushes what the call returned. Scores and refusals mirror the generic
 * path, so a change to its rules has to be matched here. Slots hold plain pointers for strings and
 * objects, so their sources must outlive the call.
 */
#include "src/lua/binding/LuaTypedCall.h"

#include <cmath>
#include <exception>

#include "engine/reflect/TypeDesc.h"
#include "engine/reflect/ValueTraits.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaClassTable.h"
#include "src/lua/binding/LuaConvert.h"

using engine::TypedKind;
using engine::TypedSlot;
using engine::Value;

namespace {

// Both marks are negative so they can't be mistaken for a score, which runs from 0 to 3. A reject
// rules out one overload, while an unknown makes Select give up the whole choice.
constexpr int kTypedReject = -1;
constexpr int kTypedUnknown = -2;

// The finite test is there for infinity, which equals its own truncation and would otherwise count
// as integral. 3.0 passes, 3.5 doesn't.
bool TypedIsIntegral(double d) { return std::isfinite(d) && d == std::trunc(d); }

// The value type a box holds, or null.
const std::type_info* TypedBoxValueType(const LuaBox* box) {
  return box ? Value::ValueTypeOf(box->value.kind()) : nullptr;
}

// The generic choice's score of the Lua value at `index` for `desc`
// (TypeInfo.cpp's Match on the converted value), or kTypedUnknown where the
// conversion itself decides (tables for list and map parameters, values that
// can't leave Lua).
int TypedMatch(lua_State* L, int index, const engine::TypeDesc& desc) {
  using K = engine::TypeDesc::Kind;
  const int t = lua_type(L, index);
  LuaBox* box = t == LUA_TUSERDATA ? LuaBox::Get(L, index) : nullptr;
  if (t == LUA_TUSERDATA && !box) return kTypedUnknown;
  if (t == LUA_TLIGHTUSERDATA || t == LUA_TTHREAD) return kTypedUnknown;
  const bool isNil = t == LUA_TNIL || t == LUA_TNONE;
  // A higher score is a closer match. The integer 5 scores 3 for an Integer parameter and 2 for a
  // Number one; the float 5.0 scores 2 and 3; 5.5 is refused by Integer and scores 3 for Number.
  switch (desc.kind) {
    case K::Void: return kTypedReject;
    case K::Any: return 1;
    case K::Bool: return t == LUA_TBOOLEAN ? 3 : kTypedReject;
    case K::Integer:
      if (t != LUA_TNUMBER) return box && box->value.kind() == Value::Kind::Enum ? 2 : kTypedReject;
      if (lua_isinteger(L, index)) return 3;
      return TypedIsIntegral(lua_tonumber(L, index)) ? 2 : kTypedReject;
    case K::Number:
      if (t != LUA_TNUMBER) return kTypedReject;
      return lua_isinteger(L, index) ? 2 : 3;
    case K::String:
    case K::Bytes:
      if (t == LUA_TSTRING) return 3;
      return isNil ? 0 : kTypedReject;
    case K::Object: {
      if (isNil) return 1;
      const auto* ref = box ? box->value.GetIf<engine::Ref<engine::Object>>() : nullptr;
      if (!ref) return kTypedReject;
      engine::Object* o = ref->get();
      // A box around a null object scores the same as nil. Select has already refused both if the
      // parameter is required.
      if (!o) return 1;
      return desc.isInstance && desc.isInstance(o) ? 3 : kTypedReject;
    }
    case K::ValueType: {
      const std::type_info* v = TypedBoxValueType(box);
      if (!v || !desc.cpp) return kTypedReject;
      if (*v == *desc.cpp) return 3;
      const bool v2 = *v == typeid(engine::Vector2) || *v == typeid(engine::Vector3);
      const bool d2 = *desc.cpp == typeid(engine::Vector2) || *desc.cpp == typeid(engine::Vector3);
      // The two vector types match each other at 2, so an overload that takes the exact type, at
      // 3, is preferred.
      return v2 && d2 ? 2 : kTypedReject;
    }
    case K::Enum:
      if (box && box->value.kind() == Value::Kind::Enum) return kTypedUnknown;
      if (t != LUA_TNUMBER) return kTypedReject;
      if (lua_isinteger(L, index)) return 2;
      return TypedIsIntegral(lua_tonumber(L, index)) ? 1 : kTypedReject;
    case K::Instance:
      if (isNil) return 1;
      if (!box) return kTypedReject;
      return desc.cpp && engine::reflect_detail::InstancePointer(box->value, *desc.cpp) ? 3 : kTypedReject;
    case K::List:
    case K::Map:
      if (isNil) return 1;
      // A class table stands for a type, not for data, so it is refused here. For a plain table
      // the contents decide, which only the conversion looks at.
      if (t == LUA_TTABLE) return LuaClassTable::TypeOf(L, index) ? kTypedReject : kTypedUnknown;
      return kTypedReject;
    case K::Function:
      if (t == LUA_TFUNCTION || (box && box->value.kind() == Value::Kind::Callable)) return 3;
      return isNil ? 1 : kTypedReject;
    case K::Type:
      // A class table is the exact match at 3; a string gets 1, so an overload with a String
      // parameter wins it with 3.
      if (t == LUA_TTABLE && LuaClassTable::TypeOf(L, index)) return 3;
      if (t == LUA_TTABLE) return kTypedReject;
      return (t == LUA_TSTRING || isNil) ? 1 : kTypedReject;
  }
  return kTypedReject;
}

bool TypedIsNullLike(lua_State* L, int index) {
  const int t = lua_type(L, index);
  if (t == LUA_TNIL || t == LUA_TNONE) return true;
  LuaBox* box = t == LUA_TUSERDATA ? LuaBox::Get(L, index) : nullptr;
  return box && box->value.IsNullLike();
}

// The default of a parameter as a slot of its kind; false if it isn't one.
bool TypedDefault(const Value& v, TypedKind kind, TypedSlot& out) {
  using VK = Value::Kind;
  // An accessor that throws counts as a default without a slot form, which sends the overload to
  // the generic path instead of failing Prepare.
  try {
    switch (kind) {
      case TypedKind::Bool:
        if (v.kind() != VK::Bool) return false;
        out.b = v.AsBool();
        return true;
      case TypedKind::Integer:
      case TypedKind::Enum:
        if (v.kind() != VK::Integer && v.kind() != VK::Enum && v.kind() != VK::Number) return false;
        out.i = v.AsInteger();
        return true;
      case TypedKind::Number:
        if (v.kind() != VK::Integer && v.kind() != VK::Number) return false;
        out.d = v.AsNumber();
        return true;
      case TypedKind::String:
        if (v.kind() == VK::Nil) {
          out.s = {"", 0};
          return true;
        }
        if (v.kind() != VK::String) return false;
        // The slot keeps a pointer and a length, not a copy, so the parameter's default has to
        // stay alive and unchanged for as long as the prepared overload is used.
        out.s = {v.AsString().c_str(), v.AsString().size()};
        return true;
      case TypedKind::Object:
        // Only a null default fits an object slot; with any other the overload is called
        // generically.
        if (!v.IsNil()) return false;
        out.o = nullptr;
        return true;
      case TypedKind::Vector2:
        if (auto* p = v.GetIf<engine::Vector2>()) return out.Set(*p), true;
        return false;
      case TypedKind::Vector3:
        if (auto* p = v.GetIf<engine::Vector3>()) return out.Set(*p), true;
        return false;
      case TypedKind::Vector4:
        if (auto* p = v.GetIf<engine::Vector4>()) return out.Set(*p), true;
        return false;
      case TypedKind::Quaternion:
        if (auto* p = v.GetIf<engine::Quaternion>()) return out.Set(*p), true;
        return false;
      case TypedKind::Color:
        if (auto* p = v.GetIf<engine::Color>()) return out.Set(*p), true;
        return false;
      case TypedKind::Rect:
        if (auto* p = v.GetIf<engine::Rect>()) return out.Set(*p), true;
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  return false;
}

// Accepts a box only if it holds a T. A null box, which stands for a value that isn't a box, is
// refused as well.
template <typename T>
bool TypedReadBox(LuaBox* box, TypedSlot& out) {
  const T* p = box ? box->value.GetIf<T>() : nullptr;
  if (!p) return false;
  out.Set(*p);
  return true;
}

// Reads a present, non-nil value.
bool TypedReadPresent(lua_State* L, int index, int t, TypedKind kind, TypedSlot& out) {
  switch (kind) {
    case TypedKind::Bool:
      // The type is tested first because lua_toboolean accepts every value: the number 0 would
      // read as true.
      if (t != LUA_TBOOLEAN) return false;
      out.b = lua_toboolean(L, index) != 0;
      return true;
    case TypedKind::Integer:
    case TypedKind::Enum: {
      // Without the type test lua_tointegerx would also take a string such as "12". It clears
      // isnum for a number like 5.5 that has no integer form, and the read is then refused.
      if (t != LUA_TNUMBER) return false;
      int isnum = 0;
      out.i = static_cast<int64_t>(lua_tointegerx(L, index, &isnum));
      return isnum != 0;
    }
    case TypedKind::Number:
      if (t != LUA_TNUMBER) return false;
      out.d = static_cast<double>(lua_tonumber(L, index));
      return true;
    case TypedKind::String:
      // lua_tolstring would turn a number into a string in place on the stack, so only real
      // strings get that far. The slot then points at Lua's own characters, which stay valid while
      // the string is on the stack.
      if (t != LUA_TSTRING) return false;
      out.s.data = lua_tolstring(L, index, &out.s.size);
      return true;
    case TypedKind::Object: {
      LuaBox* box = t == LUA_TUSERDATA ? LuaBox::Get(L, index) : nullptr;
      const auto* ref = box ? box->value.GetIf<engine::Ref<engine::Object>>() : nullptr;
      if (!ref) return false;
      // The pointer may be null here. ReadArgs checks it afterwards, since only the parameter
      // knows whether null is allowed.
      out.o = ref->get();
      return true;
    }
    default:
      break;
  }
  LuaBox* box = t == LUA_TUSERDATA ? LuaBox::Get(L, index) : nullptr;
  switch (kind) {
    case TypedKind::Vector2: return TypedReadBox<engine::Vector2>(box, out);
    case TypedKind::Vector3: return TypedReadBox<engine::Vector3>(box, out);
    case TypedKind::Vector4: return TypedReadBox<engine::Vector4>(box, out);
    case TypedKind::Quaternion: return TypedReadBox<engine::Quaternion>(box, out);
    case TypedKind::Color: return TypedReadBox<engine::Color>(box, out);
    case TypedKind::Rect: return TypedReadBox<engine::Rect>(box, out);
    default: return false;
  }
}

// nil where no default applies: the empty string and the null object, as the
// generic conversion passes them; nothing else takes nil.
bool TypedReadNil(TypedKind kind, TypedSlot& out) {
  if (kind == TypedKind::String) {
    out.s = {"", 0};
    return true;
  }
  if (kind == TypedKind::Object) {
    out.o = nullptr;
    return true;
  }
  return false;
}

}  // namespace

// Counts and visible parameters are filled in even for an overload without a typed form, because
// Select scores those too. The typed pointer is set last, so every early return leaves it null and
// the overload is called generically.
LuaTypedCall::Overload LuaTypedCall::Prepare(const engine::MethodOverload& overload) {
  Overload o;
  o.overload = &overload;
  o.minArgs = overload.MinArgs();
  o.maxArgs = overload.MaxArgs();
  for (const engine::ParamInfo& p : overload.params)
    if (!p.out) o.visible.push_back(&p);
  const engine::TypedCall* typed = overload.typed.get();
  // Typed arguments pair with visible parameters by position, so the two counts have to agree. The
  // limits keep a call within kMaxArgs slots and kMaxResults results.
  if (!typed || !typed->call || typed->args.size() != o.visible.size() || o.visible.size() > kMaxArgs ||
      typed->results.size() > kMaxResults)
    return o;
  o.defaults.resize(o.visible.size());
  o.hasDefault.assign(o.visible.size(), 0);
  for (size_t i = 0; i < o.visible.size(); ++i) {
    if (!o.visible[i]->defaultValue) continue;
    // One default without a slot form is enough to give up the typed form of the whole overload,
    // as ReadArgs has no other source for a parameter left out.
    if (!TypedDefault(*o.visible[i]->defaultValue, typed->args[i], o.defaults[i])) return o;
    o.hasDefault[i] = 1;
  }
  o.typed = typed;
  return o;
}

int LuaTypedCall::Select(lua_State* L, const std::vector<Overload>& candidates, int first, int count,
                         bool constructor) {
  // Has to come before the cast, which would turn a negative count into a huge one.
  if (count < 0) return -1;
  const size_t n = static_cast<size_t>(count);
  // Invoke calls a single candidate as it is (its own conversions decide).
  if (!constructor && candidates.size() == 1) return n >= candidates[0].minArgs && n <= candidates[0].maxArgs ? 0 : -1;
  int fitting = -1;
  int fits = 0;
  for (size_t c = 0; c < candidates.size(); ++c)
    if (n >= candidates[c].minArgs && n <= candidates[c].maxArgs) {
      fitting = static_cast<int>(c);
      ++fits;
    }
  if (fits == 0) return -1;
  // One candidate of that count: it is the choice unless it refuses the
  // arguments, and whatever the typed reading takes it doesn't refuse.
  if (fits == 1) return fitting;
  int best = -1;
  int bestScore = 0;
  for (size_t c = 0; c < candidates.size(); ++c) {
    const Overload& o = candidates[c];
    if (n < o.minArgs || n > o.maxArgs) continue;
    int score = 0;
    for (size_t a = 0; a < n; ++a) {
      const engine::ParamInfo& p = *o.visible[a];
      const int index = first + static_cast<int>(a);
      const int t = lua_type(L, index);
      int s;
      // A default takes nil at 1 whatever the parameter's kind, so this test comes before the
      // required check and before TypedMatch, which refuses nil for a number, for example.
      if ((t == LUA_TNIL || t == LUA_TNONE) && p.defaultValue)
        s = 1;
      else if (p.required && TypedIsNullLike(L, index))
        s = kTypedReject;
      else
        s = TypedMatch(L, index, p.type);
      // Skipping just this candidate could let a worse one win, so the whole choice goes to the
      // generic path.
      if (s == kTypedUnknown) return -1;
      if (s == kTypedReject) {
        score = kTypedReject;
        break;
      }
      score += s;
    }
    if (score == kTypedReject) continue;
    // Each optional parameter left unfilled costs 1, each point of match is worth 4. Two arguments
    // scoring 3 and 2 give 5 * 4 - 0 = 20 with maxArgs 2 and 5 * 4 - 1 = 19 with maxArgs 3, so the
    // tighter overload wins. A match better by one point still wins with three more parameters
    // unfilled.
    score = score * 4 - static_cast<int>(o.maxArgs - n);
    // The test on best lets in a first candidate with a negative score: no arguments and maxArgs 2
    // give 0 - 2 = -2, below the initial bestScore. On a tie the earlier candidate stays.
    if (best < 0 || score > bestScore) {
      best = static_cast<int>(c);
      bestScore = score;
    }
  }
  return best;
}

// Writes one slot for every visible parameter, not just for the `count` passed, so `out` needs
// room for o.visible.size() slots. On false some slots may already be filled, and the caller must
// not use them.
bool LuaTypedCall::ReadArgs(lua_State* L, const Overload& o, int first, int count, TypedSlot* out) {
  const engine::TypedCall& c = *o.typed;
  for (size_t a = 0; a < o.visible.size(); ++a) {
    const int index = first + static_cast<int>(a);
    // Positions from `count` on are taken as absent without asking the stack, since whatever lies
    // there isn't an argument of this call.
    const int t = static_cast<int>(a) < count ? lua_type(L, index) : LUA_TNONE;
    const bool isNil = t == LUA_TNIL || t == LUA_TNONE;
    if (isNil) {
      // An explicit nil takes the default just as a missing argument does.
      if (o.hasDefault[a]) {
        out[a] = o.defaults[a];
        continue;
      }
      // Missing or refused: the generic path says which.
      if (t == LUA_TNONE || o.visible[a]->required) return false;
      if (!TypedReadNil(c.args[a], out[a])) return false;
      continue;
    }
    if (!TypedReadPresent(L, index, t, c.args[a], out[a])) return false;
    // A box can hold a null object, which a required parameter refuses just as it refuses nil.
    if (c.args[a] == engine::TypedKind::Object && !out[a].o && o.visible[a]->required) return false;
  }
  return true;
}

bool LuaTypedCall::ReadValue(lua_State* L, int index, TypedKind kind, TypedSlot& out) {
  const int t = lua_type(L, index);
  if (t == LUA_TNIL || t == LUA_TNONE) return TypedReadNil(kind, out);
  return TypedReadPresent(L, index, t, kind, out);
}

bool LuaTypedCall::PushScalar(lua_State* L, TypedKind kind, engine::TypedResult& r) {
  switch (kind) {
    case TypedKind::Bool: lua_pushboolean(L, r.v.b); return true;
    case TypedKind::Integer:
    case TypedKind::Enum: lua_pushinteger(L, static_cast<lua_Integer>(r.v.i)); return true;
    case TypedKind::Number: lua_pushnumber(L, static_cast<lua_Number>(r.v.d)); return true;
    case TypedKind::String: lua_pushlstring(L, r.text.data(), r.text.size()); return true;
    // The object is moved out of the result, so a result can be pushed only once. Strings are
    // copied by Lua instead.
    case TypedKind::Object: LuaConvert::Push(L, Value(std::move(r.object))); return true;
    default: return false;
  }
}
