#pragma once
// Value: a dynamically typed value, the currency of reflected calls, of
// scene-file loading and of the Lua binding.
//
// Kinds: nil, bool, integer (int64), number (double), string (also byte
// arrays: bytes cross to scripts as strings), engine object (a Ref, so a
// destroyed object reads as a dead reference, never a dangling one), the value
// types (copied), list, map (string keys), callable, enum value, an instance of
// a plain reflected class, and a type (a class passed as an argument).
//
// Ownership: lists, maps and callables are immutable once built and shared
// between copies. An instance holds its object through shared_ptr<void>; one
// made from a raw pointer or a reference (a manager returned by its accessor)
// does not own it, and the object must outlive the value, as process-wide
// managers do.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

namespace engine {

class RoutineBody;
class TypeInfo;

class Value {
 public:
  enum class Kind {
    Nil, Bool, Integer, Number, String, Object,
    Vector2, Vector3, Vector4, Quaternion, Color, Rect,
    List, Map, Callable, Enum, Instance, Type,
  };
  using ListType = std::vector<Value>;
  using MapType = std::map<std::string, Value, std::less<>>;

  // A function value. `alive` tells whether it may still be called (a script
  // function whose environment was replaced is never called into); an empty
  // `alive` means always. `routine`, set for script functions, makes a new
  // routine that runs the function step by step (so a routine parameter
  // accepts a script function).
  struct Callable {
    std::function<Value(std::vector<Value>&)> fn;
    std::function<bool()> alive;
    std::function<std::unique_ptr<RoutineBody>()> routine;
    bool IsAlive() const { return fn && (!alive || alive()); }
  };
  struct EnumValue {
    int64_t value = 0;
    const TypeInfo* type = nullptr;
  };
  struct Instance {
    std::shared_ptr<void> ptr;
    const std::type_info* cpp = nullptr;  // the static C++ type `ptr` points to
    const TypeInfo* type = nullptr;       // its registered description, if any
  };

  Value() = default;
  // Out of line: copying or destroying the variant instantiates a table of
  // every alternative, which would otherwise be compiled into each file.
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Value(I i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(Ref<Object> o);
  template <typename T>
    requires std::is_base_of_v<Object, T>
  Value(T* p) : Value(Ref<Object>(static_cast<Object*>(p))) {}
  template <typename T>
    requires(std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>)
  Value(const Ref<T>& r) : Value(Ref<Object>(r)) {}
  Value(Vector2 v) : v_(v) {}
  Value(Vector3 v) : v_(v) {}
  Value(Vector4 v) : v_(v) {}
  Value(Quaternion q) : v_(q) {}
  Value(Color c) : v_(c) {}
  Value(Rect r) : v_(r) {}
  Value(ListType list) : v_(std::make_shared<const ListType>(std::move(list))) {}
  Value(MapType map) : v_(std::make_shared<const MapType>(std::move(map))) {}
  Value(Callable c) : v_(std::make_shared<const Callable>(std::move(c))) {}
  Value(EnumValue e) : v_(e) {}
  Value(Instance i) : v_(std::move(i)) {}
  static Value FromType(const TypeInfo* type);
  static Value FromFunction(std::function<Value(std::vector<Value>&)> fn, std::function<bool()> alive = {});

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  // The C++ type a value-type kind holds (Vector3 for Kind::Vector3), null for other kinds.
  static const std::type_info* ValueTypeOf(Kind kind);
  bool IsNil() const { return kind() == Kind::Nil; }
  // Nil, or an object reference that is empty or destroyed.
  bool IsNullLike() const;

  // Strict readers: each throws ReflectError("expected X, got Y") on another
  // kind. Integers and numbers convert into each other when exact; an enum
  // value reads as its integer.
  bool AsBool() const;
  int64_t AsInteger() const;
  double AsNumber() const;
  const std::string& AsString() const;
  // The held reference (empty for nil), possibly to a destroyed object.
  Ref<Object> AsObject() const;
  const ListType& AsList() const;
  const MapType& AsMap() const;
  const Callable& AsCallable() const;
  EnumValue AsEnum() const;
  const Instance& AsInstance() const;
  const TypeInfo* AsType() const;

  // The stored value type, or null when this value holds another kind.
  template <typename T>
  T* GetIf() {
    return std::get_if<T>(&v_);
  }
  template <typename T>
  const T* GetIf() const {
    return std::get_if<T>(&v_);
  }

  // The kind as messages show it: "nil", "boolean", "integer", "number",
  // "string", the object's class ("Transform"), "Vector3", "list", "map",
  // "function", the enum's or instance's type name, "type".
  std::string TypeName() const;
  // Display text, as Debug.Log prints a value.
  std::string ToString() const;
  // Whether `other` holds the same thing: scalars, strings and 2D/3D vectors
  // by value, objects, lists and instances by identity; other kinds never.
  bool SameAs(const Value& other) const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Ref<Object>, Vector2, Vector3, Vector4, Quaternion,
               Color, Rect, std::shared_ptr<const ListType>, std::shared_ptr<const MapType>,
               std::shared_ptr<const Callable>, EnumValue, Instance, const TypeInfo*>
      v_;
};

}  // namespace engine
