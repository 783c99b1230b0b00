#pragma once
// The registration DSL. Each class's .cpp ends with one block:
//
//   TOLVA_REFLECT {
//     using namespace engine;
//     ClassBuilder<Transform>("engine", "Transform")
//         .Base<Component>()
//         .Property("position", &Transform::position, &Transform::set_position)
//         .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
//         .Method("Find", &Transform::Find, {"n"})
//         .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); }, {"parent"})
//         .Method("SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); },
//                 {"parent", "worldPositionStays"});
//     EnumBuilder<RuntimePlatform>("engine", "RuntimePlatform").Member("Android", RuntimePlatform::Android);
//   }
//
// Callables are converted by their C++ signatures: parameter and result types
// become TypeDescs and Value conversions. Member function pointers and lambdas
// whose first parameter is the class (T&, const T&, T*) are instance members;
// plain function pointers (static member functions) are static, and
// StaticMethod / StaticProperty take lambdas without a receiver. Several
// Method calls with one name are overloads. A non-const T& parameter is an
// output parameter: callers pass nothing for it and receive it after the
// return value. Argument names and defaults are optional:
// {"name", Arg("includeInactive", false)}; Required("name") refuses nil.
// Overloaded C++ functions are picked with Overload<Args...>(&Class::Function).
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/TypedCall.h"
#include "engine/reflect/ValueTraits.h"
#include "engine/scene/Component.h"

namespace engine {

// A parameter's name and optional default value.
struct Arg {
  Arg(const char* n) : name(n ? n : "") {}
  Arg(const char* n, Value defaultValue) : name(n ? n : ""), def(std::move(defaultValue)) {}
  std::string name;
  std::optional<Value> def;
  bool required = false;
};
using ArgList = std::initializer_list<Arg>;

// A parameter that refuses nil (and a destroyed object): for members whose
// rule is that a missing argument is the caller's error. Other parameters
// take nil as their null or empty form.
inline Arg Required(const char* name) {
  Arg a(name);
  a.required = true;
  return a;
}

// Overload<float, float, float>(&Quaternion::Euler): one function of an overload set.
template <typename... A>
struct OverloadOf {
  template <typename R>
  constexpr auto operator()(R (*f)(A...)) const noexcept {
    return f;
  }
  template <typename R, typename C>
  constexpr auto operator()(R (C::*f)(A...)) const noexcept {
    return f;
  }
  template <typename R, typename C>
  constexpr auto operator()(R (C::*f)(A...) const) const noexcept {
    return f;
  }
};
template <typename... A>
inline constexpr OverloadOf<A...> Overload{};

namespace reflect_detail {

// ---- signatures -------------------------------------------------------------
template <typename R, typename... A>
struct SigBase {};

template <typename F>
struct CallOp;
template <typename R, typename C, typename... A>
struct CallOp<R (C::*)(A...) const> : SigBase<R, A...> {};
template <typename R, typename C, typename... A>
struct CallOp<R (C::*)(A...)> : SigBase<R, A...> {};
template <typename R, typename C, typename... A>
struct CallOp<R (C::*)(A...) const noexcept> : SigBase<R, A...> {};

template <typename F, typename = void>
struct Sig;
template <typename F>
struct Sig<F, std::enable_if_t<std::is_class_v<F>>> : CallOp<decltype(&F::operator())> {};
template <typename R, typename... A>
struct Sig<R (*)(A...)> : SigBase<R, A...> {};
template <typename R, typename... A>
struct Sig<R (*)(A...) noexcept> : SigBase<R, A...> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...)> : SigBase<R, C&, A...> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) const> : SigBase<R, const C&, A...> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) noexcept> : SigBase<R, C&, A...> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) const noexcept> : SigBase<R, const C&, A...> {};

template <typename F>
Sig<F>* SigOf() {
  return nullptr;
}
// Whether a callable's first parameter is a receiver of class T (T or a base).
template <typename T, typename R, typename Self, typename... A>
constexpr bool ReceiverOf(SigBase<R, Self, A...>*) {
  using C = std::remove_cvref_t<std::remove_pointer_t<std::remove_reference_t<Self>>>;
  return (std::is_reference_v<Self> || std::is_pointer_v<Self>) && std::is_base_of_v<C, T>;
}
template <typename T, typename R>
constexpr bool ReceiverOf(SigBase<R>*) {
  return false;
}
template <typename T, typename F>
constexpr bool HasReceiver = ReceiverOf<T>(static_cast<Sig<F>*>(nullptr));

template <typename F>
constexpr bool IsFunctionPointer = std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>;

// ---- receivers --------------------------------------------------------------
template <typename C>
C* SelfPtr(Value& self) {
  using U = std::remove_cv_t<C>;
  try {
    if constexpr (ObjectClass<U>) {
      if (self.kind() != Value::Kind::Object) ThrowExpected(DisplayName(typeid(U)), self);
      // Read in place: copying the Ref would cost two atomic updates per call.
      Object* o = self.GetIf<Ref<Object>>()->get();
      if (!o) throw ReflectError("the object has been destroyed");
      auto* c = dynamic_cast<U*>(o);
      if (!c) ThrowExpected(DisplayName(typeid(U)), self);
      return c;
    } else if constexpr (EngineValueType<U>) {
      if (U* p = self.GetIf<U>()) return p;
      ThrowExpected(DisplayName(typeid(U)), self);
    } else {
      void* p = InstancePointer(self, typeid(U));
      if (!p) ThrowExpected(DisplayName(typeid(U)), self);
      return static_cast<U*>(p);
    }
  } catch (const ArgumentError&) {
    throw;
  } catch (const ReflectError& e) {
    throw ArgumentError(static_cast<size_t>(-1), e.what());
  }
}

template <typename Self>
Self SelfArg(Value& self) {
  if constexpr (std::is_pointer_v<Self>)
    return SelfPtr<std::remove_pointer_t<Self>>(self);
  else
    return *SelfPtr<std::remove_reference_t<Self>>(self);
}

// ---- arguments --------------------------------------------------------------
template <typename P>
constexpr bool IsOutParam = IsOutParamT<P>;

template <typename P, bool Out = IsOutParam<P>>
struct Holder {
  using T = Bare<P>;
  using Stored = std::conditional_t<std::is_rvalue_reference_v<P>, T,
                                    decltype(ValueTraits<T>::From(std::declval<const Value&>()))>;
  Stored v;
  Holder(Value& slot, size_t index) : v(Convert(slot, index)) {}
  static Stored Convert(const Value& slot, size_t index) {
    try {
      return ValueTraits<T>::From(slot);
    } catch (const ArgumentError&) {
      throw;
    } catch (const ReflectError& e) {
      throw ArgumentError(index, e.what());
    }
  }
  P get() {
    if constexpr (std::is_rvalue_reference_v<P> || (!std::is_reference_v<P> && !std::is_reference_v<Stored>))
      return std::move(v);
    else
      return v;
  }
  void Write(Value&) {}
};
template <typename P>
struct Holder<P, true> {
  using T = Bare<P>;
  T v{};
  Holder(Value&, size_t) {}
  P get() { return v; }
  void Write(Value& slot) { slot = ValueTraits<T>::To(v); }
};

template <typename R>
TypeDesc ResultDesc() {
  if constexpr (std::is_void_v<R>)
    return TypeDesc::Simple(TypeDesc::Kind::Void);
  else
    return ValueTraits<Bare<R>>::Desc();
}

// A non-const reference to a plain instance (a manager's accessor) is shared,
// not copied.
template <typename R>
Value ResultToValue(R&& r) {
  using T = Bare<R>;
  if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
                std::is_class_v<T> && !ObjectClass<T> && !EngineValueType<T>)
    return ValueTraits<T*>::To(&r);
  else
    return ValueTraits<T>::To(std::forward<R>(r));
}

template <typename R, typename... P>
struct Caller {
  template <typename F, typename... S>
  static Value Run(const F& fn, std::span<Value> args, S&&... self) {
    return Impl(fn, args, std::index_sequence_for<P...>{}, std::forward<S>(self)...);
  }

 private:
  template <typename F, size_t... I, typename... S>
  static Value Impl(const F& fn, std::span<Value> args, std::index_sequence<I...>, S&&... self) {
    (void)args;
    std::tuple<Holder<P>...> h{Holder<P>(args[I], I)...};
    Value result;
    if constexpr (std::is_void_v<R>)
      std::invoke(fn, std::forward<S>(self)..., std::get<I>(h).get()...);
    else
      result = ResultToValue<R>(std::invoke(fn, std::forward<S>(self)..., std::get<I>(h).get()...));
    (std::get<I>(h).Write(args[I]), ...);
    return result;
  }
};

template <typename... A>
std::vector<ParamInfo> Params(ArgList declared) {
  std::vector<ParamInfo> out{ParamInfo{std::string(), ValueTraits<Bare<A>>::Desc(), std::nullopt, IsOutParam<A>}...};
  auto it = declared.begin();
  for (size_t i = 0; i < out.size(); ++i) {
    if (it != declared.end()) {
      out[i].name = it->name;
      out[i].defaultValue = it->def;
      out[i].required = it->required;
      ++it;
    } else {
      out[i].name = "arg" + std::to_string(i + 1);
    }
  }
  return out;
}

template <typename F, typename R, typename... A>
MethodOverload MakeStatic(F fn, ArgList declared, SigBase<R, A...>*) {
  MethodOverload m;
  m.isStatic = true;
  m.result = ResultDesc<R>();
  m.params = Params<A...>(declared);
  m.invoke = [fn](Value&, std::vector<Value>& args) { return Caller<R, A...>::Run(fn, args); };
  m.typed = MakeTypedCall<void, R, A...>(fn);
  return m;
}

template <typename F, typename R, typename Self, typename... A>
MethodOverload MakeInstance(F fn, ArgList declared, SigBase<R, Self, A...>*) {
  static_assert(std::is_reference_v<Self> || std::is_pointer_v<Self>,
                "an instance member's first parameter is its receiver (T&, const T& or T*)");
  MethodOverload m;
  m.result = ResultDesc<R>();
  m.params = Params<A...>(declared);
  m.invoke = [fn](Value& self, std::vector<Value>& args) {
    return Caller<R, A...>::Run(fn, args, SelfArg<Self>(self));
  };
  m.typed = MakeTypedCall<Self, R, A...>(fn);
  return m;
}

// Property accessors reuse the method machinery: a getter is a method
// without arguments, a setter one with one argument.
[[noreturn]] void RethrowNamed(const std::string& what, const ArgumentError& e);

template <typename G, typename R, typename... Self>
void SetGetter(PropertyInfo& p, G g, std::string what, SigBase<R, Self...>*) {
  static_assert(sizeof...(Self) <= 1, "a getter takes at most its receiver");
  static_assert(!std::is_void_v<R>, "a getter returns a value");
  p.type = ResultDesc<R>();
  p.get = [g, what](Value& self) -> Value {
    (void)self;
    try {
      return Caller<R>::Run(g, {}, SelfArg<Self>(self)...);
    } catch (const ArgumentError& e) {
      RethrowNamed(what, e);
    }
  };
  if constexpr (sizeof...(Self) == 0)
    p.typedGet = MakeTypedCall<void, R>(g);
  else
    p.typedGet = MakeTypedCall<Self..., R>(g);
}

template <typename S, typename X, typename... A>
void SetSetter(PropertyInfo& p, S s, std::string what, SigBase<X, A...>*) {
  static_assert(sizeof...(A) == 1 || sizeof...(A) == 2, "a setter takes the value (after its receiver)");
  p.set = [s, what](Value& self, const Value& v) {
    (void)self;
    // Passed in place, not copied: a property write is the hottest call
    // scripts make, and a setter's value is only read (it is no out parameter).
    std::span<Value> args(const_cast<Value*>(&v), 1);
    try {
      if constexpr (sizeof...(A) == 1) {
        static_assert(!(IsOutParam<A> || ...), "a setter takes its value by value or const reference");
        Caller<X, A...>::Run(s, args);
      } else {
        [&]<typename Self, typename V>(SigBase<X, Self, V>*) {
          static_assert(!IsOutParam<V>, "a setter takes its value by value or const reference");
          Caller<X, V>::Run(s, args, SelfArg<Self>(self));
        }(static_cast<SigBase<X, A...>*>(nullptr));
      }
    } catch (const ArgumentError& e) {
      RethrowNamed(what, e);
    }
  };
  if constexpr (sizeof...(A) == 1) {
    p.typedSet = MakeTypedCall<void, X, A...>(s);
  } else {
    p.typedSet = [&]<typename Self, typename V>(SigBase<X, Self, V>*) {
      return MakeTypedCall<Self, X, V>(s);
    }(static_cast<SigBase<X, A...>*>(nullptr));
  }
}

// The class argument of a by-type lookup (GetComponent(engine.Text)): throws
// unless it names an engine object class.
const TypeInfo& RequireObjectType(const TypeInfo* type, const char* what);

struct Registrar {
  explicit Registrar(void (*fn)()) { fn(); }
};

}  // namespace reflect_detail

template <typename T>
class ClassBuilder {
 public:
  ClassBuilder(std::string ns, std::string name)
      : info_(TypeRegistry::Get().Add(std::move(ns), std::move(name), typeid(T), DefaultKind())) {
    if constexpr (reflect_detail::ObjectClass<T>) {
      info_.isInstance_ = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
      if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info_.createComponent_ = [] { return Ref<Component>(new T()); };
    }
  }

  template <typename B>
  ClassBuilder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>() needs a base class of T");
    info_.base_ = &typeid(B);
    if constexpr (!reflect_detail::ObjectClass<T>)
      info_.toBase_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    return *this;
  }
  // A class of static members only.
  ClassBuilder& Static() {
    info_.kind_ = TypeKind::StaticClass;
    return *this;
  }
  // Offers the named static methods, declared above, as methods of Target and
  // its subclasses: `go:DelayInvoke(1, f)` calls GameObjectEx.DelayInvoke(go, 1, f).
  // Each takes the object as its first parameter. A class's own member of the
  // same name hides the extension.
  template <typename Target>
  ClassBuilder& Extends(std::initializer_list<const char*> methods) {
    static_assert(std::is_class_v<Target>, "extension methods extend a class");
    for (const char* name : methods) TypeRegistry::Get().AddExtension(typeid(Target), info_, name);
    return *this;
  }
  // A component that can't be added by type (Transform comes with its object).
  ClassBuilder& NoFactory() {
    info_.createComponent_ = nullptr;
    return *this;
  }

  // T(A...) for value types and plain classes (plain ones are shared instances).
  template <typename... A>
  ClassBuilder& Constructor(ArgList args = {}) {
    if constexpr (reflect_detail::EngineValueType<T>)
      return Constructor([](A... a) { return T(a...); }, args);
    else
      return Constructor([](A... a) { return std::make_shared<T>(a...); }, args);
  }
  // A factory callable (GameObject's constructor creates through GameObject::Create).
  template <typename F>
    requires(!std::is_same_v<F, ArgList>)
  ClassBuilder& Constructor(F fn, ArgList args = {}) {
    auto m = reflect_detail::MakeStatic(fn, args, reflect_detail::SigOf<F>());
    info_.constructors_.push_back(std::move(m));
    return *this;
  }

  template <typename F>
  ClassBuilder& Method(const std::string& name, F fn, ArgList args = {}) {
    if constexpr (reflect_detail::IsFunctionPointer<F>) {
      info_.MethodSlot(name).overloads.push_back(reflect_detail::MakeStatic(fn, args, reflect_detail::SigOf<F>()));
    } else {
      static_assert(reflect_detail::HasReceiver<T, F>,
                    "an instance method's first parameter is its receiver; use StaticMethod for static lambdas");
      info_.MethodSlot(name).overloads.push_back(reflect_detail::MakeInstance(fn, args, reflect_detail::SigOf<F>()));
    }
    return *this;
  }
  template <typename F>
  ClassBuilder& StaticMethod(const std::string& name, F fn, ArgList args = {}) {
    info_.MethodSlot(name).overloads.push_back(reflect_detail::MakeStatic(fn, args, reflect_detail::SigOf<F>()));
    return *this;
  }

  template <typename M, typename C>
  ClassBuilder& Field(const std::string& name, M C::*member) {
    static_assert(!std::is_function_v<M>, "Field takes a data member; use Property for accessors");
    static_assert(std::is_base_of_v<C, T>);
    PropertyInfo p = Named(name, false, true);
    p.type = ValueTraits<reflect_detail::Bare<M>>::Desc();
    std::string what = Qualified(name);
    p.get = [member, what](Value& self) -> Value {
      try {
        return ToValue(reflect_detail::SelfPtr<C>(self)->*member);
      } catch (const reflect_detail::ArgumentError& e) {
        reflect_detail::RethrowNamed(what, e);
      }
    };
    if constexpr (!std::is_const_v<M>) {
      p.set = [member, what](Value& self, const Value& v) {
        try {
          C* obj = reflect_detail::SelfPtr<C>(self);
          Value slot = v;
          obj->*member = reflect_detail::Holder<const M&>(slot, 0).get();
        } catch (const reflect_detail::ArgumentError& e) {
          reflect_detail::RethrowNamed(what, e);
        }
      };
    }
    using BM = reflect_detail::Bare<M>;
    if constexpr (reflect_detail::TypedKindOf<BM>::ok) {
      auto read = [member](C& c) -> BM { return c.*member; };
      p.typedGet = reflect_detail::MakeTypedCall<C&, BM>(read);
      if constexpr (!std::is_const_v<M>) {
        auto write = [member](C& c, const BM& v) { c.*member = v; };
        p.typedSet = reflect_detail::MakeTypedCall<C&, void, const BM&>(write);
      }
    }
    return Add(std::move(p));
  }
  template <typename V>
  ClassBuilder& StaticField(const std::string& name, V* var) {
    PropertyInfo p = Named(name, true, true);
    p.type = ValueTraits<reflect_detail::Bare<V>>::Desc();
    std::string what = Qualified(name);
    p.get = [var](Value&) { return ToValue(*var); };
    if constexpr (!std::is_const_v<V>) {
      p.set = [var, what](Value&, const Value& v) {
        try {
          Value slot = v;
          *var = reflect_detail::Holder<const V&>(slot, 0).get();
        } catch (const reflect_detail::ArgumentError& e) {
          reflect_detail::RethrowNamed(what, e);
        }
      };
    }
    using BV = reflect_detail::Bare<V>;
    if constexpr (reflect_detail::TypedKindOf<BV>::ok) {
      auto read = [var]() -> BV { return *var; };
      p.typedGet = reflect_detail::MakeTypedCall<void, BV>(read);
      if constexpr (!std::is_const_v<V>) {
        auto write = [var](const BV& v) { *var = v; };
        p.typedSet = reflect_detail::MakeTypedCall<void, void, const BV&>(write);
      }
    }
    return Add(std::move(p));
  }
  // A read-only static value (enumeration-like constants of a static class).
  ClassBuilder& Constant(const std::string& name, Value value, TypeDesc type) {
    PropertyInfo p = Named(name, true, true);
    p.type = std::move(type);
    p.get = [value](Value&) { return value; };
    return Add(std::move(p));
  }
  template <typename V>
  ClassBuilder& Constant(const std::string& name, V value) {
    return Constant(name, ToValue(value), ValueTraits<reflect_detail::Bare<V>>::Desc());
  }

  template <typename G>
  ClassBuilder& Property(const std::string& name, G getter) {
    static_assert(reflect_detail::HasReceiver<T, G>, "an instance getter takes its receiver");
    PropertyInfo p = Named(name, false, false);
    reflect_detail::SetGetter(p, getter, Qualified(name), reflect_detail::SigOf<G>());
    return Add(std::move(p));
  }
  template <typename G, typename S>
  ClassBuilder& Property(const std::string& name, G getter, S setter) {
    static_assert(reflect_detail::HasReceiver<T, G> && reflect_detail::HasReceiver<T, S>,
                  "instance accessors take their receiver");
    PropertyInfo p = Named(name, false, false);
    reflect_detail::SetGetter(p, getter, Qualified(name), reflect_detail::SigOf<G>());
    reflect_detail::SetSetter(p, setter, Qualified(name), reflect_detail::SigOf<S>());
    return Add(std::move(p));
  }
  template <typename G>
  ClassBuilder& StaticProperty(const std::string& name, G getter) {
    PropertyInfo p = Named(name, true, false);
    reflect_detail::SetGetter(p, getter, Qualified(name), reflect_detail::SigOf<G>());
    return Add(std::move(p));
  }
  template <typename G, typename S>
  ClassBuilder& StaticProperty(const std::string& name, G getter, S setter) {
    PropertyInfo p = Named(name, true, false);
    reflect_detail::SetGetter(p, getter, Qualified(name), reflect_detail::SigOf<G>());
    reflect_detail::SetSetter(p, setter, Qualified(name), reflect_detail::SigOf<S>());
    return Add(std::move(p));
  }

  const TypeInfo& info() const { return info_; }

 private:
  static TypeKind DefaultKind() {
    if constexpr (reflect_detail::ObjectClass<T>)
      return std::is_base_of_v<Component, T> ? TypeKind::Component : TypeKind::ObjectClass;
    else if constexpr (reflect_detail::EngineValueType<T>)
      return TypeKind::ValueType;
    else
      return TypeKind::PlainClass;
  }
  static PropertyInfo Named(const std::string& name, bool isStatic, bool isField) {
    PropertyInfo p;
    p.name = name;
    p.isStatic = isStatic;
    p.isField = isField;
    return p;
  }
  std::string Qualified(const std::string& member) const { return info_.name() + "." + member; }
  ClassBuilder& Add(PropertyInfo p) {
    info_.properties_.push_back(std::move(p));
    return *this;
  }

  TypeInfo& info_;
};

template <typename E>
class EnumBuilder {
 public:
  static_assert(std::is_enum_v<E>);
  EnumBuilder(std::string ns, std::string name)
      : info_(TypeRegistry::Get().Add(std::move(ns), std::move(name), typeid(E), TypeKind::Enum)) {}
  EnumBuilder& Member(const std::string& name, E value) {
    info_.enumMembers_.push_back({name, static_cast<int64_t>(value)});
    return *this;
  }

 private:
  TypeInfo& info_;
};

}  // namespace engine

#define TOLVA_REFLECT_CAT2(a, b) a##b
#define TOLVA_REFLECT_CAT(a, b) TOLVA_REFLECT_CAT2(a, b)
// A registration block, run once at static initialisation. Numbered by a
// counter, not the line, so several files can be compiled as one batch.
#define TOLVA_REFLECT TOLVA_REFLECT_AT(__COUNTER__)
#define TOLVA_REFLECT_AT(id)                                                      \
  static void TOLVA_REFLECT_CAT(tolvaReflect_, id)();                           \
  namespace {                                                                   \
  const ::engine::reflect_detail::Registrar TOLVA_REFLECT_CAT(tolvaRegistrar_, id){ \
      &TOLVA_REFLECT_CAT(tolvaReflect_, id)};                                   \
  }                                                                             \
  static void TOLVA_REFLECT_CAT(tolvaReflect_, id)()
