#pragma once
// JavaValue: one value crossing the Java bridge: null, boolean, int, long,
// float, double, string, a Java object handle or an array of values.
//
// Ownership: values are copied; a Java object is shared by every value and
// handle that refers to it. Java's reference types (strings, objects, arrays)
// may be null: reading a null one as a string gives "", as an object an empty
// handle, as an array an empty array. Primitives are never null.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/java/JavaException.h"

namespace engine {

class JavaObject;
class JavaValue;
using JavaObjectPtr = std::shared_ptr<JavaObject>;
using JavaArray = std::vector<JavaValue>;
// The argument list of every Java call.
using JavaArgs = std::vector<JavaValue>;

enum class JavaType { Null, Bool, Int, Long, Float, Double, String, Object, Array };

// "null", "boolean", "int", "long", "float", "double", "string", "object", "array".
std::string_view JavaTypeName(JavaType type);

// The Java type that a C++ result type stands for.
template <typename R>
struct JavaTypeOf;
template <> struct JavaTypeOf<bool> { static constexpr JavaType value = JavaType::Bool; };
template <> struct JavaTypeOf<std::int32_t> { static constexpr JavaType value = JavaType::Int; };
template <> struct JavaTypeOf<std::int64_t> { static constexpr JavaType value = JavaType::Long; };
template <> struct JavaTypeOf<float> { static constexpr JavaType value = JavaType::Float; };
template <> struct JavaTypeOf<double> { static constexpr JavaType value = JavaType::Double; };
template <> struct JavaTypeOf<std::string> { static constexpr JavaType value = JavaType::String; };
template <> struct JavaTypeOf<JavaObjectPtr> { static constexpr JavaType value = JavaType::Object; };
template <> struct JavaTypeOf<JavaArray> { static constexpr JavaType value = JavaType::Array; };

class JavaValue {
 public:
  JavaValue() = default;
  JavaValue(std::nullptr_t) {}
  JavaValue(bool v) : v_(v) {}
  JavaValue(int v) : v_(static_cast<std::int32_t>(v)) {}
  JavaValue(long v) : v_(static_cast<std::int64_t>(v)) {}
  JavaValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
  JavaValue(float v) : v_(v) {}
  JavaValue(double v) : v_(v) {}
  JavaValue(const char* v) {
    if (v) v_ = std::string(v);
  }
  JavaValue(std::string v) : v_(std::move(v)) {}
  JavaValue(std::string_view v) : v_(std::string(v)) {}
  JavaValue(JavaObjectPtr v) {
    if (v) v_ = std::move(v);
  }
  JavaValue(JavaArray v) : v_(std::move(v)) {}

  JavaType type() const { return static_cast<JavaType>(v_.index()); }
  bool IsNull() const { return type() == JavaType::Null; }

  // True if the value can be read as R (a null reference counts for reference types).
  template <typename R>
  bool Is() const {
    constexpr JavaType want = JavaTypeOf<R>::value;
    return type() == want || (IsNull() && IsReference(want));
  }

  // The value as R; a JavaException names both types when it is something else.
  template <typename R>
  R As() const {
    if constexpr (std::is_same_v<R, JavaValue>) {
      return *this;
    } else {
      constexpr JavaType want = JavaTypeOf<R>::value;
      if (type() == want) return std::get<R>(v_);
      if (IsNull() && IsReference(want)) return R{};
      ThrowWrongType(want);
    }
  }

  static constexpr bool IsReference(JavaType t) {
    return t == JavaType::String || t == JavaType::Object || t == JavaType::Array;
  }

 private:
  [[noreturn]] void ThrowWrongType(JavaType wanted) const;

  // The alternatives are in JavaType order.
  std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, JavaObjectPtr,
               JavaArray>
      v_;
};

}  // namespace engine
