#pragma once
// ActionDelegate: binds a reflected method to a no-result delegate type
// (GenericType::Kind::Action) made at run time. The result is a function
// Value: scripts call it like any function, and it converts to every callback
// the shell takes (std::function parameters and fields).
//
// Lookup: the method's overloads through the class's base chain, static ones
// for a static binding, instance ones first (then static ones) for a bound
// target. With parameter types the overload whose parameters have exactly
// those types is taken; without, the name alone must pick one overload, and
// it must take no arguments. Calls convert each argument to its parameter
// type (missing arguments are an error, extra ones are ignored). A delegate
// bound to an engine object does nothing once the object is destroyed.
#include <memory>
#include <string>

#include "engine/reflect/GenericType.h"
#include "engine/reflect/Value.h"

namespace engine {

class TypeInfo;

class ActionDelegate {
 public:
  ActionDelegate() = delete;

  // `target` nil: the static method of `type`. Throws ReflectError when no
  // method fits.
  static Value Bind(const std::shared_ptr<const GenericType>& actionType, const TypeInfo& type, const Value& target,
                    const std::string& methodName);
};

}  // namespace engine
