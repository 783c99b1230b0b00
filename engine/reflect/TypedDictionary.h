#pragma once
// TypedDictionary: a map from keys of one ElementType to values of another,
// made by LuaHelper.CreateDictionaryInstance. Keys are bool, numbers (a whole
// number and the equal integer are one key), strings, enum values, objects
// and instances (by identity) or types; nil and NaN are never keys. Items of
// the wrong type, a missing key on Get and a duplicate key on Add are errors
// (ReflectError, a Lua error for scripts), and a failed call changes nothing.
// Keys and Values list the entries in key order.
//
// Ownership: a plain instance shared by its holders (shared_ptr); scripts
// hold it as userdata.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/reflect/GenericType.h"

namespace engine {

class TypedDictionary {
 public:
  static constexpr int kMaxCount = 1 << 24;

  // Throws ReflectError if keyType can't be a key type.
  TypedDictionary(ElementType keyType, ElementType valueType);

  const std::shared_ptr<const GenericType>& type() const { return type_; }
  const ElementType& keyType() const { return type_->args()[0]; }
  const ElementType& valueType() const { return type_->args()[1]; }
  int Count() const { return static_cast<int>(entries_.size()); }
  void Add(const Value& key, const Value& value);
  // Adds or replaces.
  void Set(const Value& key, const Value& value);
  Value Get(const Value& key) const;
  // False, with `value` nil, for a missing key.
  bool TryGetValue(const Value& key, Value& value) const;
  bool ContainsKey(const Value& key) const;
  bool Remove(const Value& key);
  void Clear() { entries_.clear(); }
  std::vector<Value> Keys() const;
  std::vector<Value> Values() const;

 private:
  // A comparable form of a key value.
  struct KeyId {
    int kind = 0;
    int64_t i = 0;
    double d = 0;
    std::string s;
    const void* p = nullptr;
    friend bool operator<(const KeyId& a, const KeyId& b) {
      return std::tie(a.kind, a.i, a.d, a.s, a.p) < std::tie(b.kind, b.i, b.d, b.s, b.p);
    }
  };
  KeyId IdOf(const Value& key) const;  // key already coerced
  Value CoerceKey(const Value& key) const;

  std::shared_ptr<const GenericType> type_;
  std::map<KeyId, std::pair<Value, Value>> entries_;
};

}  // namespace engine
