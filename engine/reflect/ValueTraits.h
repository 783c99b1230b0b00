#pragma once
// ValueTraits<T>: how a C++ type becomes a Value and back, and its TypeDesc.
//
//   bool, integers (range-checked), float/double, std::string / string_view /
//   const char*, std::vector<uint8_t> (bytes, as a string), enums, pointers
//   and Refs to engine objects, the value types, std::vector<T> (list),
//   std::map / unordered_map with string keys (map), std::function (callable),
//   Value itself (any), const TypeInfo* (a class argument), std::optional<T>
//   (nil for none), and, for any other class, a plain reflected instance (by
//   value, pointer or shared_ptr).
//
// nil reaches every reference-like parameter: objects and plain instances as
// null, functions as empty, lists and maps as empty, strings and byte arrays as
// empty (see TextOrEmpty); the member's own rule decides what that means.
//
// From() throws ReflectError("expected X, got Y"). A destroyed object passes
// to C++ as null, never as a dangling pointer.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/TypeName.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeDesc.h"
#include "engine/reflect/Value.h"

namespace engine {

class TypeInfo;

template <typename T>
struct ValueTraits;

namespace reflect_detail {

template <typename T>
using Bare = std::remove_cvref_t<T>;

template <typename T>
concept ObjectClass = std::is_class_v<T> && std::is_base_of_v<Object, std::remove_cv_t<T>>;

template <typename T>
concept EngineValueType =
    std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
    std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> || std::is_same_v<T, Rect>;

// A conversion of one argument failed; `index` is the slot (npos: the receiver).
// TypeInfo::Call turns it into a ReflectError that names the member.
struct ArgumentError : ReflectError {
  ArgumentError(size_t i, const std::string& message) : ReflectError(message), index(i) {}
  size_t index;
};

[[noreturn]] void ThrowExpected(const std::string& expected, const Value& got);
// The registered name of a C++ type, else its simple C++ name.
std::string DisplayName(const std::type_info& cpp);
const TypeInfo* FindType(const std::type_info& cpp);
const TypeInfo* ResolveTypeName(std::string_view name);
// The instance's pointer as a `target*`, walking the registered bases; null
// if `v` isn't an instance of target or a class derived from it.
void* InstancePointer(const Value& v, const std::type_info& target);
Value MakeInstance(std::shared_ptr<void> ptr, const std::type_info& cpp);
float ToFloat(double d);

template <typename T>
TypeDesc ObjectDesc() {
  using U = std::remove_cv_t<T>;
  TypeDesc d = TypeDesc::Class(TypeDesc::Kind::Object, typeid(U), SimpleTypeName<U>());
  d.isInstance = [](const Object* o) { return dynamic_cast<const U*>(o) != nullptr; };
  return d;
}

template <typename T>
T* ObjectFrom(const Value& v) {
  using U = std::remove_cv_t<T>;
  if (v.IsNil()) return nullptr;
  if (v.kind() != Value::Kind::Object) ThrowExpected(DisplayName(typeid(U)), v);
  Object* o = v.AsObject().get();
  if (!o) return nullptr;  // destroyed: passes as null
  auto* t = dynamic_cast<U*>(o);
  if (!t) ThrowExpected(DisplayName(typeid(U)), v);
  return t;
}

}  // namespace reflect_detail

template <typename T>
Value ToValue(T&& v) {
  return ValueTraits<reflect_detail::Bare<T>>::To(std::forward<T>(v));
}
template <typename T>
decltype(auto) FromValue(const Value& v) {
  return ValueTraits<T>::From(v);
}

// Any other class: a plain reflected instance, copied into a new shared one.
template <typename T>
struct ValueTraits {
  static_assert(std::is_class_v<T>, "no Value conversion for this type");
  static_assert(!reflect_detail::ObjectClass<T>, "engine objects convert as T* or Ref<T>");
  static TypeDesc Desc() { return TypeDesc::Class(TypeDesc::Kind::Instance, typeid(T), SimpleTypeName<T>()); }
  static Value To(const T& v)
    requires std::is_copy_constructible_v<T>
  {
    return reflect_detail::MakeInstance(std::make_shared<T>(v), typeid(T));
  }
  static Value To(T&& v)
    requires std::is_move_constructible_v<T>
  {
    return reflect_detail::MakeInstance(std::make_shared<T>(std::move(v)), typeid(T));
  }
  static const T& From(const Value& v) {
    void* p = reflect_detail::InstancePointer(v, typeid(T));
    if (!p) reflect_detail::ThrowExpected(reflect_detail::DisplayName(typeid(T)), v);
    return *static_cast<const T*>(p);
  }
};

template <>
struct ValueTraits<Value> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Any); }
  static Value To(const Value& v) { return v; }
  static const Value& From(const Value& v) { return v; }
};

template <>
struct ValueTraits<bool> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Bool); }
  static Value To(bool b) { return Value(b); }
  static bool From(const Value& v) { return v.AsBool(); }
};

template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct ValueTraits<T> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Integer); }
  static Value To(T i) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t))
      return Value(i > static_cast<T>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                          : static_cast<int64_t>(i));
    else
      return Value(static_cast<int64_t>(i));
  }
  static T From(const Value& v) {
    int64_t i = v.AsInteger();
    bool fits;
    if constexpr (std::is_unsigned_v<T>)
      fits = i >= 0 && static_cast<uint64_t>(i) <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    else
      fits = i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
             i <= static_cast<int64_t>(std::numeric_limits<T>::max());
    if (!fits)
      throw ReflectError("expected an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                         std::to_string(std::numeric_limits<T>::max()) + ", got " + std::to_string(i));
    return static_cast<T>(i);
  }
};

template <typename T>
  requires std::is_floating_point_v<T>
struct ValueTraits<T> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Number); }
  static Value To(T d) { return Value(static_cast<double>(d)); }
  static T From(const Value& v) {
    double d = v.AsNumber();
    if constexpr (std::is_same_v<T, float>)
      return reflect_detail::ToFloat(d);
    else
      return static_cast<T>(d);
  }
};

// Strings and byte arrays have no null of their own in C++: nil passes as the
// empty form, and a member that must tell nil apart takes std::optional.
namespace reflect_detail {
const std::string& TextOrEmpty(const Value& v);
}  // namespace reflect_detail

template <>
struct ValueTraits<std::string> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::String); }
  static Value To(std::string s) { return Value(std::move(s)); }
  static const std::string& From(const Value& v) { return reflect_detail::TextOrEmpty(v); }
};
template <>
struct ValueTraits<std::string_view> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::String); }
  static Value To(std::string_view s) { return Value(s); }
  static std::string_view From(const Value& v) { return reflect_detail::TextOrEmpty(v); }
};
template <>
struct ValueTraits<const char*> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::String); }
  static Value To(const char* s) { return Value(s); }
  static const char* From(const Value& v) { return reflect_detail::TextOrEmpty(v).c_str(); }
};
template <>
struct ValueTraits<std::vector<uint8_t>> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Bytes); }
  static Value To(const std::vector<uint8_t>& b) { return Value(std::string(b.begin(), b.end())); }
  static std::vector<uint8_t> From(const Value& v) {
    const std::string& s = reflect_detail::TextOrEmpty(v);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
};

// A value or none: nil converts to nullopt and nullopt to nil.
template <typename T>
struct ValueTraits<std::optional<T>> {
  static TypeDesc Desc() { return ValueTraits<T>::Desc(); }
  static Value To(const std::optional<T>& v) { return v ? ValueTraits<T>::To(*v) : Value(); }
  static std::optional<T> From(const Value& v) {
    if (v.IsNil()) return std::nullopt;
    return T(ValueTraits<T>::From(v));
  }
};

template <typename E>
  requires std::is_enum_v<E>
struct ValueTraits<E> {
  static TypeDesc Desc() { return TypeDesc::Class(TypeDesc::Kind::Enum, typeid(E), SimpleTypeName<E>()); }
  static Value To(E e) { return Value(Value::EnumValue{static_cast<int64_t>(e), reflect_detail::FindType(typeid(E))}); }
  static E From(const Value& v) {
    if (v.kind() == Value::Kind::Enum) {
      auto ev = v.AsEnum();
      if (ev.type && ev.type != reflect_detail::FindType(typeid(E)))
        reflect_detail::ThrowExpected(reflect_detail::DisplayName(typeid(E)), v);
      return static_cast<E>(ev.value);
    }
    if (v.kind() != Value::Kind::Integer && v.kind() != Value::Kind::Number)
      reflect_detail::ThrowExpected(reflect_detail::DisplayName(typeid(E)), v);
    return static_cast<E>(v.AsInteger());
  }
};

template <typename T>
  requires reflect_detail::ObjectClass<T>
struct ValueTraits<T*> {
  static TypeDesc Desc() { return reflect_detail::ObjectDesc<T>(); }
  static Value To(T* p) { return Value(Ref<Object>(const_cast<std::remove_cv_t<T>*>(p))); }
  static T* From(const Value& v) { return reflect_detail::ObjectFrom<T>(v); }
};
template <typename T>
  requires reflect_detail::ObjectClass<T>
struct ValueTraits<Ref<T>> {
  static TypeDesc Desc() { return reflect_detail::ObjectDesc<T>(); }
  static Value To(const Ref<T>& r) { return Value(Ref<Object>(r)); }
  static Ref<T> From(const Value& v) { return Ref<T>(reflect_detail::ObjectFrom<T>(v)); }
};

#define TOLVA_VALUE_TYPE_TRAITS(T)                                                     \
  template <>                                                                          \
  struct ValueTraits<T> {                                                              \
    static TypeDesc Desc() { return TypeDesc::Class(TypeDesc::Kind::ValueType, typeid(T), #T); } \
    static Value To(T v) { return Value(v); }                                          \
    static T From(const Value& v);                                                     \
  };
TOLVA_VALUE_TYPE_TRAITS(Vector2)
TOLVA_VALUE_TYPE_TRAITS(Vector3)
TOLVA_VALUE_TYPE_TRAITS(Vector4)
TOLVA_VALUE_TYPE_TRAITS(Quaternion)
TOLVA_VALUE_TYPE_TRAITS(Color)
TOLVA_VALUE_TYPE_TRAITS(Rect)
#undef TOLVA_VALUE_TYPE_TRAITS

template <typename T>
struct ValueTraits<std::vector<T>> {
  static TypeDesc Desc() {
    TypeDesc d = TypeDesc::Simple(TypeDesc::Kind::List);
    d.args.push_back(ValueTraits<T>::Desc());
    return d;
  }
  static Value To(const std::vector<T>& list) {
    Value::ListType out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(ValueTraits<T>::To(e));
    return Value(std::move(out));
  }
  static std::vector<T> From(const Value& v) {
    std::vector<T> out;
    if (v.IsNil()) return out;  // a missing list is an empty one
    const auto& list = v.AsList();
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      try {
        out.push_back(T(ValueTraits<T>::From(list[i])));
      } catch (const ReflectError& e) {
        throw ReflectError("element " + std::to_string(i + 1) + ": " + e.what());
      }
    }
    return out;
  }
};

template <typename M, typename T>
struct MapTraits {
  static TypeDesc Desc() {
    TypeDesc d = TypeDesc::Simple(TypeDesc::Kind::Map);
    d.args.push_back(ValueTraits<T>::Desc());
    return d;
  }
  static Value To(const M& map) {
    Value::MapType out;
    for (const auto& [k, e] : map) out.emplace(k, ValueTraits<T>::To(e));
    return Value(std::move(out));
  }
  static M From(const Value& v) {
    M out;
    if (v.IsNil()) return out;
    for (const auto& [k, e] : v.AsMap()) {
      try {
        out.emplace(k, T(ValueTraits<T>::From(e)));
      } catch (const ReflectError& err) {
        throw ReflectError("key '" + k + "': " + err.what());
      }
    }
    return out;
  }
};
template <typename T>
struct ValueTraits<std::map<std::string, T>> : MapTraits<std::map<std::string, T>, T> {};
template <typename T>
struct ValueTraits<std::unordered_map<std::string, T>> : MapTraits<std::unordered_map<std::string, T>, T> {};

template <>
struct ValueTraits<const TypeInfo*> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Type); }
  static Value To(const TypeInfo* t) { return Value::FromType(t); }
  // A class value, or a type name ("Text", "engine.Transform").
  static const TypeInfo* From(const Value& v) {
    if (v.IsNil()) return nullptr;
    if (v.kind() == Value::Kind::String) {
      if (const TypeInfo* t = reflect_detail::ResolveTypeName(v.AsString())) return t;
      throw ReflectError("unknown type '" + v.AsString() + "'");
    }
    return v.AsType();
  }
};

template <typename T>
  requires(std::is_class_v<T> && !reflect_detail::ObjectClass<T>)
struct ValueTraits<std::shared_ptr<T>> {
  static TypeDesc Desc() { return ValueTraits<std::remove_cv_t<T>>::Desc(); }
  static Value To(const std::shared_ptr<T>& p) {
    if (!p) return Value();
    return reflect_detail::MakeInstance(std::const_pointer_cast<std::remove_cv_t<T>>(p), typeid(T));
  }
  static std::shared_ptr<T> From(const Value& v) {
    if (v.IsNil()) return nullptr;
    void* p = reflect_detail::InstancePointer(v, typeid(T));
    if (!p) reflect_detail::ThrowExpected(reflect_detail::DisplayName(typeid(T)), v);
    return std::shared_ptr<T>(v.AsInstance().ptr, static_cast<T*>(p));
  }
};

// A raw pointer to a plain instance does not own it (see Value.h).
template <typename T>
  requires(std::is_class_v<T> && !reflect_detail::ObjectClass<T>)
struct ValueTraits<T*> {
  static TypeDesc Desc() { return ValueTraits<std::remove_cv_t<T>>::Desc(); }
  static Value To(T* p) {
    if (!p) return Value();
    using U = std::remove_cv_t<T>;
    return reflect_detail::MakeInstance(std::shared_ptr<void>(const_cast<U*>(p), [](void*) {}), typeid(T));
  }
  static T* From(const Value& v) {
    if (v.IsNil()) return nullptr;
    void* p = reflect_detail::InstancePointer(v, typeid(T));
    if (!p) reflect_detail::ThrowExpected(reflect_detail::DisplayName(typeid(T)), v);
    return static_cast<T*>(p);
  }
};

template <typename R, typename... A>
struct ValueTraits<std::function<R(A...)>> {
  static TypeDesc Desc() {
    TypeDesc d = TypeDesc::Simple(TypeDesc::Kind::Function);
    if constexpr (std::is_void_v<R>)
      d.args.push_back(TypeDesc::Simple(TypeDesc::Kind::Void));
    else
      d.args.push_back(ValueTraits<reflect_detail::Bare<R>>::Desc());
    (d.args.push_back(ValueTraits<reflect_detail::Bare<A>>::Desc()), ...);
    return d;
  }
  static Value To(const std::function<R(A...)>& f) {
    if (!f) return Value();
    return Value::FromFunction([f](std::vector<Value>& args) -> Value {
      args.resize(sizeof...(A));
      return Call(f, args, std::index_sequence_for<A...>{});
    });
  }
  // Calling the result when the callable is no longer alive does nothing and
  // returns a default R; a nil result (a script function that returned
  // nothing, or failed and logged its error) is a default R too.
  static std::function<R(A...)> From(const Value& v) {
    if (v.IsNil()) return {};
    if (v.kind() != Value::Kind::Callable) reflect_detail::ThrowExpected("function", v);
    auto callable = std::make_shared<Value::Callable>(v.AsCallable());
    return [callable](A... a) -> R {
      if constexpr (std::is_void_v<R>) {
        if (!callable->IsAlive()) return;
        std::vector<Value> args{ToValue(a)...};
        callable->fn(args);
      } else {
        if (!callable->IsAlive()) return R{};
        std::vector<Value> args{ToValue(a)...};
        Value result = callable->fn(args);
        if (result.IsNil()) return R{};
        return R(ValueTraits<reflect_detail::Bare<R>>::From(result));
      }
    };
  }

 private:
  template <size_t... I>
  static Value Call(const std::function<R(A...)>& f, std::vector<Value>& args, std::index_sequence<I...>) {
    (void)args;
    if constexpr (std::is_void_v<R>) {
      f(R2<A>(args[I])...);
      return Value();
    } else {
      return ToValue(f(R2<A>(args[I])...));
    }
  }
  template <typename P>
  static reflect_detail::Bare<P> R2(const Value& v) {
    return reflect_detail::Bare<P>(ValueTraits<reflect_detail::Bare<P>>::From(v));
  }
};

// Routines. A script function (a Callable with `routine`) converts to a new
// routine each time it is passed; a routine a C++ method returns crosses as a
// one-shot UnstartedRoutine instance that scripts start or wait for. Nil and
// an UnstartedRoutine already taken are errors. Defined in
// engine/routine/UnstartedRoutine.cpp.
class RoutineBody;
class Routine;
template <>
struct ValueTraits<std::unique_ptr<RoutineBody>> {
  static TypeDesc Desc();
  static Value To(std::unique_ptr<RoutineBody> body);
  static std::unique_ptr<RoutineBody> From(const Value& v);
};
template <>
struct ValueTraits<Routine> {
  static TypeDesc Desc();
  static Value To(Routine routine);
  static Routine From(const Value& v);
};

}  // namespace engine
