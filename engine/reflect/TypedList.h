#pragma once
// TypedList: a growable list whose items all have one ElementType, made by
// LuaHelper.CreateListInstance. Indices count from 0; a bad index and an
// item of the wrong type are errors (ReflectError, a Lua error for scripts),
// and a failed call changes nothing.
//
// Ownership: a plain instance shared by its holders (shared_ptr); scripts
// hold it as userdata.
#include <memory>
#include <vector>

#include "engine/reflect/GenericType.h"

namespace engine {

class TypedList {
 public:
  static constexpr int kMaxCount = 1 << 24;

  explicit TypedList(ElementType itemType);

  const std::shared_ptr<const GenericType>& type() const { return type_; }
  const ElementType& itemType() const { return type_->args()[0]; }
  int Count() const { return static_cast<int>(items_.size()); }
  void Add(const Value& item);
  void Insert(int index, const Value& item);  // 0..Count
  Value Get(int index) const;
  void Set(int index, const Value& item);
  void RemoveAt(int index);
  // The first equal item removed; false if there is none.
  bool Remove(const Value& item);
  int IndexOf(const Value& item) const;  // -1 if absent
  bool Contains(const Value& item) const { return IndexOf(item) >= 0; }
  void Clear() { items_.clear(); }
  const std::vector<Value>& items() const { return items_; }

  // Equality of items: by value for plain values and value types, by identity
  // for objects, instances and functions.
  static bool SameItem(const Value& a, const Value& b);

 private:
  size_t Checked(int index) const;
  void CheckRoom() const;

  std::shared_ptr<const GenericType> type_;
  std::vector<Value> items_;
};

}  // namespace engine
