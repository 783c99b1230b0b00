/*
 * Resolves a described C++ type to its registered class and spells descriptions for error texts,
 * recursing through element types.
 */
#include "engine/reflect/TypeDesc.h"

#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

// Looked up anew on each call, so a class registered after this description was made is still
// found.
const TypeInfo* TypeDesc::type() const { return cpp ? TypeRegistry::Get().Find(std::type_index(*cpp)) : nullptr; }

std::string TypeDesc::Name() const {
  switch (kind) {
    case Kind::Void: return "void";
    case Kind::Any: return "any";
    case Kind::Bool: return "boolean";
    case Kind::Integer: return "integer";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Bytes: return "bytes";
    case Kind::Object:
    case Kind::ValueType:
    case Kind::Enum:
    case Kind::Instance:
      // Unregistered classes fall back to the C++ name stored in the description.
      if (const TypeInfo* t = type()) return t->name();
      return cppName;
    // A list of integer lists reads "integer[][]"; with no element type given it reads "any[]".
    case Kind::List: return (args.empty() ? std::string("any") : args[0].Name()) + "[]";
    case Kind::Map: return "table<string, " + (args.empty() ? std::string("any") : args[0].Name()) + ">";
    case Kind::Function: return "function";
    case Kind::Type: return "type";
  }
  return "?";
}

}  // namespace engine
