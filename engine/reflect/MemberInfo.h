#pragma once
// The members a TypeInfo describes: properties (fields and accessor pairs),
// methods with their overloads and parameters, constructors, enum members.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/reflect/TypeDesc.h"
#include "engine/reflect/Value.h"

namespace engine {

// The typed form of a member (TypedCall.h); null where a type has no typed kind.
struct TypedCall;

struct ParamInfo {
  std::string name;
  TypeDesc type;
  std::optional<Value> defaultValue;
  // An output parameter (a non-const T& in C++): callers pass nothing for it
  // and get its value back after the return value.
  bool out = false;
  // nil (or a destroyed object) is refused instead of passing as null or empty.
  bool required = false;
};

// One callable signature of a method or constructor.
struct MethodOverload {
  std::vector<ParamInfo> params;  // every parameter, out ones included
  TypeDesc result;                // Kind::Void for none
  bool isStatic = false;
  // `args` has one slot per entry of `params`; out slots are written back.
  // `self` is ignored by static overloads. Throws ReflectError on a bad
  // argument (the error names the argument by index: use TypeInfo::Call for
  // texts that name the member).
  std::function<Value(Value& self, std::vector<Value>& args)> invoke;
  // The same callable for callers that read arguments as C++ values (see TypedCall.h).
  std::shared_ptr<const TypedCall> typed;

  // How many arguments a caller passes (out parameters take none).
  size_t MinArgs() const;
  size_t MaxArgs() const;
  bool HasOut() const;
};

struct MethodInfo {
  std::string name;
  std::vector<MethodOverload> overloads;  // in registration order
};

// A field (isField) or a property; static ones ignore `self`. `set` is empty
// for read-only members. A setter on a value type (Vector3.x) edits `self`.
struct PropertyInfo {
  std::string name;
  TypeDesc type;
  bool isStatic = false;
  bool isField = false;
  std::function<Value(Value& self)> get;
  std::function<void(Value& self, const Value& value)> set;
  // Typed forms of get (no argument, one result) and set (one argument).
  std::shared_ptr<const TypedCall> typedGet;
  std::shared_ptr<const TypedCall> typedSet;
};

struct EnumMember {
  std::string name;
  int64_t value = 0;
};

}  // namespace engine
