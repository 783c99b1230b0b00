#pragma once
// TypedCall: the typed form of a described member, for callers that can read
// their arguments straight into C++ values (the Lua binding reads them off
// its stack). ClassBuilder makes one, at compile time, for every method,
// constructor, property and field whose receiver, parameters and result are
// all of the kinds below; members with any other type (Value, lists, maps,
// functions, plain instances, optional) have none and are called through
// their generic `invoke` only.
//
// The description stays the one source: the typed form is built from the
// same callable as `invoke`, and a caller falls back to `invoke` for whatever
// the typed form doesn't take exactly. `Call` converts nothing that could fail
// with a message of its own: when an argument doesn't fit (an integer out of
// the parameter's range, an object of another class) or the receiver isn't
// one, it returns false before calling anything, and the caller runs the
// generic path, which reports the error in its words.
//
// This header knows nothing of any script engine (the engine links none).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/reflect/Value.h"
#include "engine/reflect/ValueTraits.h"

namespace engine {

// What one argument or result is, as its caller reads or pushes it.
enum class TypedKind : uint8_t {
  Bool, Integer, Number, String, Object, Enum,
  Vector2, Vector3, Vector4, Quaternion, Color, Rect,
};

// One argument: the caller fills the member its kind names. A String points
// at bytes that stay put during the call and end in a zero byte; an Object is
// the held object or null (nil, destroyed). Value types are stored as their
// bytes (see Get/Set).
struct TypedSlot {
  union {
    bool b;
    int64_t i;
    double d;
    Object* o;
    struct {
      const char* data;
      size_t size;
    } s;
    alignas(8) unsigned char raw[16];
  };
  template <typename T>
  T Get() const {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(raw));
    T v;
    std::memcpy(static_cast<void*>(&v), raw, sizeof(T));
    return v;
  }
  template <typename T>
  void Set(const T& v) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(raw));
    std::memcpy(raw, static_cast<const void*>(&v), sizeof(T));
  }
};

// One result: strings and objects are owned, so they outlive the callable's frame.
struct TypedResult {
  TypedSlot v;
  std::string text;
  Ref<Object> object;
};

struct TypedCall {
  enum class Receiver : uint8_t { None, Object, Value };
  // The visible parameters (out ones take no argument), in order.
  std::vector<TypedKind> args;
  // The return value (unless void), then the out parameters.
  std::vector<TypedKind> results;
  Receiver receiver = Receiver::None;
  // Runs the member. `self` is the receiver (ignored by static members);
  // `selfChecked` says the caller has made sure an object receiver is of the
  // member's class (so no dynamic_cast is needed). False, with nothing
  // called, when the receiver or an argument doesn't fit exactly. Exceptions
  // of the member itself pass through.
  bool (*call)(const TypedCall& c, Value* self, bool selfChecked, const TypedSlot* args, TypedResult* results) = nullptr;
  std::shared_ptr<const void> fn;  // the callable
};

namespace reflect_detail {

// A non-const T& parameter is an output parameter.
template <typename P>
constexpr bool IsOutParamT = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

// ---- kinds --------------------------------------------------------------------
template <typename T, typename = void>
struct TypedKindOf {
  static constexpr bool ok = false;
};
template <>
struct TypedKindOf<bool> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::Bool;
};
template <typename T>
struct TypedKindOf<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::Integer;
};
template <typename T>
struct TypedKindOf<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::Number;
};
template <typename T>
struct TypedKindOf<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::Enum;
};
template <typename T>
struct TypedKindOf<T, std::enable_if_t<std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                                       std::is_same_v<T, const char*>>> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::String;
};
template <typename T>
struct TypedKindOf<T*, std::enable_if_t<ObjectClass<T>>> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::Object;
};
template <typename T>
struct TypedKindOf<Ref<T>, std::enable_if_t<ObjectClass<T>>> {
  static constexpr bool ok = true;
  static constexpr TypedKind kind = TypedKind::Object;
};
#define TOLVA_TYPED_VALUE_KIND(T)                  \
  template <>                                      \
  struct TypedKindOf<T> {                          \
    static constexpr bool ok = true;               \
    static constexpr TypedKind kind = TypedKind::T; \
  };
TOLVA_TYPED_VALUE_KIND(Vector2)
TOLVA_TYPED_VALUE_KIND(Vector3)
TOLVA_TYPED_VALUE_KIND(Vector4)
TOLVA_TYPED_VALUE_KIND(Quaternion)
TOLVA_TYPED_VALUE_KIND(Color)
TOLVA_TYPED_VALUE_KIND(Rect)
#undef TOLVA_TYPED_VALUE_KIND

template <typename P>
constexpr bool TypedParam = TypedKindOf<Bare<P>>::ok && !std::is_rvalue_reference_v<P> &&
                            // an out parameter of a pointer or string-view type would dangle
                            (!IsOutParamT<P> || (!std::is_pointer_v<Bare<P>> && !std::is_same_v<Bare<P>, std::string_view>));
template <typename R>
constexpr bool TypedResultType = std::is_void_v<R> || TypedKindOf<Bare<R>>::ok;
template <typename Self>
constexpr bool TypedSelf = ObjectClass<Bare<std::remove_pointer_t<std::remove_reference_t<Self>>>> ||
                           EngineValueType<Bare<std::remove_pointer_t<std::remove_reference_t<Self>>>> ||
                           std::is_class_v<Bare<std::remove_pointer_t<std::remove_reference_t<Self>>>>;

// ---- receivers ----------------------------------------------------------------
template <typename C>
C* TypedSelfPtr(Value* self, bool checked) {
  using U = std::remove_cv_t<C>;
  if constexpr (ObjectClass<U>) {
    const Ref<Object>* ref = self->GetIf<Ref<Object>>();
    Object* o = ref ? ref->get() : nullptr;
    if (!o) return nullptr;
    if constexpr (requires(Object* p) { static_cast<U*>(p); }) {
      if (checked) return static_cast<U*>(o);
    }
    return dynamic_cast<U*>(o);
  } else if constexpr (EngineValueType<U>) {
    return self->GetIf<U>();
  } else {
    if (self->kind() != Value::Kind::Instance) return nullptr;
    return static_cast<U*>(InstancePointer(*self, typeid(U)));
  }
}

// ---- arguments ----------------------------------------------------------------
template <typename P, bool Out = IsOutParamT<P>>
struct TypedArg {
  using T = Bare<P>;
  T v{};
  bool Read(const TypedSlot& s) {
    if constexpr (std::is_same_v<T, bool>) {
      v = s.b;
    } else if constexpr (std::is_enum_v<T>) {
      v = static_cast<T>(s.i);
    } else if constexpr (std::is_integral_v<T>) {
      if constexpr (std::is_unsigned_v<T>) {
        if (s.i < 0 || static_cast<uint64_t>(s.i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
      } else {
        if (s.i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            s.i > static_cast<int64_t>(std::numeric_limits<T>::max()))
          return false;
      }
      v = static_cast<T>(s.i);
    } else if constexpr (std::is_same_v<T, float>) {
      // As ToFloat: out-of-range doubles become infinities, not an undefined cast.
      constexpr double kMax = std::numeric_limits<float>::max();
      v = s.d > kMax    ? std::numeric_limits<float>::infinity()
          : s.d < -kMax ? -std::numeric_limits<float>::infinity()
                        : static_cast<float>(s.d);
    } else if constexpr (std::is_floating_point_v<T>) {
      v = static_cast<T>(s.d);
    } else if constexpr (std::is_same_v<T, std::string>) {
      v.assign(s.s.data, s.s.size);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
      v = std::string_view(s.s.data, s.s.size);
    } else if constexpr (std::is_same_v<T, const char*>) {
      v = s.s.data;
    } else if constexpr (std::is_pointer_v<T>) {
      using O = std::remove_cv_t<std::remove_pointer_t<T>>;
      if (!s.o) {
        v = nullptr;
      } else {
        v = dynamic_cast<O*>(s.o);
        if (!v) return false;
      }
    } else if constexpr (EngineValueType<T>) {
      v = s.Get<T>();
    } else {  // Ref<O>
      using O = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<T>().raw())>>;
      if (!s.o) {
        v = T();
      } else {
        O* p = dynamic_cast<O*>(s.o);
        if (!p) return false;
        v = T(p);
      }
    }
    return true;
  }
  P get() {
    if constexpr (std::is_reference_v<P>)
      return v;
    else
      return std::move(v);
  }
  void Write(TypedResult*&) {}
};

template <typename T>
void WriteTyped(TypedResult& out, T&& value);

template <typename P>
struct TypedArg<P, true> {
  using T = Bare<P>;
  T v{};
  bool Read(const TypedSlot&) { return true; }
  P get() { return v; }
  void Write(TypedResult*& out) { WriteTyped(*out++, v); }
};

template <typename T>
void WriteTyped(TypedResult& out, T&& value) {
  using B = Bare<T>;
  if constexpr (std::is_same_v<B, bool>) {
    out.v.b = value;
  } else if constexpr (std::is_enum_v<B>) {
    out.v.i = static_cast<int64_t>(value);
  } else if constexpr (std::is_integral_v<B>) {
    if constexpr (std::is_unsigned_v<B> && sizeof(B) >= sizeof(int64_t))
      out.v.i = value > static_cast<B>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                          : static_cast<int64_t>(value);
    else
      out.v.i = static_cast<int64_t>(value);
  } else if constexpr (std::is_floating_point_v<B>) {
    out.v.d = static_cast<double>(value);
  } else if constexpr (std::is_same_v<B, const char*>) {
    out.text.assign(value ? value : "");
  } else if constexpr (std::is_same_v<B, std::string> || std::is_same_v<B, std::string_view>) {
    out.text.assign(value.data(), value.size());
  } else if constexpr (std::is_pointer_v<B>) {
    out.object = Ref<Object>(const_cast<std::remove_cv_t<std::remove_pointer_t<B>>*>(value));
  } else if constexpr (EngineValueType<B>) {
    out.v.Set(value);
  } else {  // Ref<O>
    out.object = Ref<Object>(value);
  }
}

// Position of each parameter's argument among the visible ones.
template <typename... P>
constexpr std::array<size_t, sizeof...(P) + 1> VisibleIndexes() {
  std::array<size_t, sizeof...(P) + 1> out{};
  constexpr bool out_[] = {IsOutParamT<P>..., false};
  size_t visible = 0;
  for (size_t i = 0; i < sizeof...(P); ++i) {
    out[i] = visible;
    if (!out_[i]) ++visible;
  }
  return out;
}

template <typename F, typename R, typename Self, typename... P>
struct TypedCaller {
  static bool Call(const TypedCall& c, Value* self, bool checked, const TypedSlot* args, TypedResult* results) {
    return Impl(c, self, checked, args, results, std::index_sequence_for<P...>{});
  }

 private:
  template <size_t... I>
  static bool Impl(const TypedCall& c, Value* self, bool checked, const TypedSlot* args, TypedResult* results,
                   std::index_sequence<I...>) {
    (void)args;
    (void)self;
    (void)checked;
    constexpr auto visible = VisibleIndexes<P...>();
    (void)visible;
    const F& fn = *static_cast<const F*>(c.fn.get());
    std::tuple<TypedArg<P>...> h;
    if (!(std::get<I>(h).Read(args[visible[I]]) && ...)) return false;
    if constexpr (std::is_void_v<Self>) {
      if constexpr (std::is_void_v<R>)
        std::invoke(fn, std::get<I>(h).get()...);
      else
        WriteTyped(*results++, std::invoke(fn, std::get<I>(h).get()...));
    } else {
      using C = std::remove_reference_t<std::remove_pointer_t<Self>>;
      C* s = TypedSelfPtr<C>(self, checked);
      if (!s) return false;
      if constexpr (std::is_pointer_v<Self>) {
        if constexpr (std::is_void_v<R>)
          std::invoke(fn, s, std::get<I>(h).get()...);
        else
          WriteTyped(*results++, std::invoke(fn, s, std::get<I>(h).get()...));
      } else {
        if constexpr (std::is_void_v<R>)
          std::invoke(fn, *s, std::get<I>(h).get()...);
        else
          WriteTyped(*results++, std::invoke(fn, *s, std::get<I>(h).get()...));
      }
    }
    (std::get<I>(h).Write(results), ...);
    return true;
  }
};

template <typename Self>
constexpr TypedCall::Receiver ReceiverKind() {
  if constexpr (std::is_void_v<Self>)
    return TypedCall::Receiver::None;
  else if constexpr (ObjectClass<Bare<std::remove_pointer_t<std::remove_reference_t<Self>>>>)
    return TypedCall::Receiver::Object;
  else
    return TypedCall::Receiver::Value;
}

// The typed form of `fn` with receiver `Self` (void for static members),
// result R and parameters P..., or null when a type isn't one of the kinds.
template <typename Self, typename R, typename... P, typename F>
std::shared_ptr<const TypedCall> MakeTypedCall(const F& fn) {
  if constexpr ((TypedParam<P> && ...) && TypedResultType<R> && (std::is_void_v<Self> || TypedSelf<Self>)) {
    auto c = std::make_shared<TypedCall>();
    (void)std::initializer_list<int>{(IsOutParamT<P> ? 0 : (c->args.push_back(TypedKindOf<Bare<P>>::kind), 0))...};
    if constexpr (!std::is_void_v<R>) c->results.push_back(TypedKindOf<Bare<R>>::kind);
    (void)std::initializer_list<int>{(IsOutParamT<P> ? (c->results.push_back(TypedKindOf<Bare<P>>::kind), 0) : 0)...};
    c->receiver = ReceiverKind<Self>();
    c->fn = std::make_shared<const F>(fn);
    c->call = &TypedCaller<F, R, Self, P...>::Call;
    return c;
  } else {
    (void)fn;
    return nullptr;
  }
}

}  // namespace reflect_detail
}  // namespace engine
