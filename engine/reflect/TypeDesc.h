#pragma once
// TypeDesc: the static type of a parameter, result, field or property as the
// registry describes it. It drives overload choice, conversions, error texts
// and the script API annotations.
//
// Class types are named by their C++ type and looked up in the registry when
// asked (type()), so a description may mention a class whose own description
// registers later during static initialisation.
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

class Object;
class TypeInfo;

struct TypeDesc {
  enum class Kind {
    Void,       // no result
    Any,        // any Value
    Bool,
    Integer,    // int64 (and the narrower C++ integers)
    Number,     // double (and float)
    String,
    Bytes,      // byte arrays; cross to scripts as strings
    Object,     // an engine object of class `cpp` (nil allowed)
    ValueType,  // Vector2/3/4, Quaternion, Color, Rect
    Enum,
    Instance,   // a plain reflected class
    List,       // args = {element}
    Map,        // string keys; args = {value}
    Function,   // args = {result, params...}
    Type,       // a class passed as an argument (GetComponent(engine.Transform))
  };

  Kind kind = Kind::Any;
  const std::type_info* cpp = nullptr;          // Object, ValueType, Enum, Instance
  std::string cppName;                          // simple C++ name, for unregistered classes
  bool (*isInstance)(const Object*) = nullptr;  // Object: the dynamic_cast test
  std::vector<TypeDesc> args;

  static TypeDesc Simple(Kind k) {
    TypeDesc d;
    d.kind = k;
    return d;
  }
  static TypeDesc Class(Kind k, const std::type_info& cpp, std::string cppName) {
    TypeDesc d;
    d.kind = k;
    d.cpp = &cpp;
    d.cppName = std::move(cppName);
    return d;
  }

  // The registered class of a class kind, or null (not registered, or not a class kind).
  const TypeInfo* type() const;
  // As error texts show it: "integer", "Transform", "string[]", "table<string, number>".
  std::string Name() const;
};

}  // namespace engine
