#pragma once
// ApiAnnotations: the whole script API as an annotation file that Lua
// language servers read, written from the reflection registry so editors see
// exactly what the binding exports: extension methods appear as methods of
// the classes they extend, and black-listed members are left out.
#include <string>
#include <vector>

namespace engine {
class TypeInfo;
}

class ApiAnnotations {
 public:
  // Annotations for every registered type, in full-name order. The same
  // registry always gives the same text.
  static std::string Generate();
  // The same for a chosen set of types (sorted by full name here).
  static std::string Generate(std::vector<const engine::TypeInfo*> types);
};
