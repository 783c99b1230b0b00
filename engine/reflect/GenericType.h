#pragma once
// GenericType: a container or delegate type constructed at run time from
// item types: an array (one item type), a list (one), a dictionary (key and
// value) or a no-result delegate (zero to three parameter types). Scripts get
// it from LuaHelper's Make... factories and may pass it as an item type.
//
// Ownership: immutable once made; shared (shared_ptr) by the containers and
// delegates of that type.
#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/ElementType.h"

namespace engine {

class GenericType {
 public:
  enum class Kind { Array, List, Dictionary, Action };
  static constexpr size_t kMaxActionParams = 3;

  // Throws ReflectError if the argument count doesn't fit the kind, or a
  // dictionary's key type can't be a key.
  GenericType(Kind kind, std::vector<ElementType> args);

  Kind kind() const { return kind_; }
  const std::vector<ElementType>& args() const { return args_; }
  // "int[]", "List<int>", "Dictionary<string, GameObject>", "Action", "Action<int, float>".
  std::string Name() const;
  friend bool operator==(const GenericType& a, const GenericType& b) {
    return a.kind_ == b.kind_ && a.args_ == b.args_;
  }

  // A new empty list or dictionary, or an array of `length` items; throws
  // ReflectError for a delegate type or a bad length.
  Value CreateInstance(int length = 0) const;

 private:
  Kind kind_;
  std::vector<ElementType> args_;
};

}  // namespace engine
