#pragma once
// TypedArray: a fixed-length array whose items all have one ElementType,
// made by LuaHelper.CreateArrayInstance. Indices count from 0; an index
// outside 0..Length-1 and an item of the wrong type are errors
// (ReflectError, a Lua error for scripts), and a failed Set changes nothing.
//
// Ownership: a plain instance shared by its holders (shared_ptr); scripts
// hold it as userdata.
#include <memory>
#include <vector>

#include "engine/reflect/GenericType.h"

namespace engine {

class TypedArray {
 public:
  // More items than this are refused, so a script can't ask for gigabytes.
  static constexpr int kMaxLength = 1 << 24;

  // Throws ReflectError for a negative or too large length.
  TypedArray(ElementType itemType, int length);

  const std::shared_ptr<const GenericType>& type() const { return type_; }
  const ElementType& itemType() const { return type_->args()[0]; }
  int Length() const { return static_cast<int>(items_.size()); }
  Value Get(int index) const;
  void Set(int index, const Value& value);
  const std::vector<Value>& items() const { return items_; }

 private:
  size_t Checked(int index) const;

  std::shared_ptr<const GenericType> type_;
  std::vector<Value> items_;
};

}  // namespace engine
