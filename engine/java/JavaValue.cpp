/*
 * Supplies the type names and the error text for reads that ask for the wrong type.
 */
#include "engine/java/JavaValue.h"

namespace engine {

std::string_view JavaTypeName(JavaType type) {
  switch (type) {
    case JavaType::Null: return "null";
    case JavaType::Bool: return "boolean";
    case JavaType::Int: return "int";
    case JavaType::Long: return "long";
    case JavaType::Float: return "float";
    case JavaType::Double: return "double";
    case JavaType::String: return "string";
    case JavaType::Object: return "object";
    case JavaType::Array: return "array";
  }
  return "unknown";
}

// As() tries no numeric conversion first: reading a value made from int 5 as std::int64_t gives
// "java value is int, expected long".
void JavaValue::ThrowWrongType(JavaType wanted) const {
  throw JavaException("java value is " + std::string(JavaTypeName(type())) + ", expected " +
                      std::string(JavaTypeName(wanted)));
}

}  // namespace engine
