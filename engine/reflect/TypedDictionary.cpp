/*
 * Implements a map whose keys and values are converted to two fixed element types on the way in,
 * and describes it to scripts. A key passes through two steps: the key type coerces it, then IdOf
 * turns the result into a KeyId that std::map can order. The entry keeps the coerced key beside
 * its value, since Keys can't rebuild it from the id. Add and Set finish their conversions and
 * checks before they touch entries_, so an error there leaves the map as it was.
 */
#include "engine/reflect/TypedDictionary.h"

#include <cmath>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/ReflectError.h"

namespace engine {

// The order of the two arguments matters: keyType() reads args()[0] and valueType() reads
// args()[1].
TypedDictionary::TypedDictionary(ElementType keyType, ElementType valueType)
    : type_(std::make_shared<const GenericType>(GenericType::Kind::Dictionary,
                                                std::vector<ElementType>{std::move(keyType), std::move(valueType)})) {}

// Nil is refused before coercion, so the result doesn't depend on whether the key type would
// accept it. A coercion error is rethrown with the dictionary's type name and "key:" in front,
// which tells it from a value error.
Value TypedDictionary::CoerceKey(const Value& key) const {
  if (key.IsNil()) throw ReflectError(type_->Name() + ": a key can't be nil");
  try {
    return keyType().Coerce(key);
  } catch (const ReflectError& e) {
    throw ReflectError(type_->Name() + ": key: " + e.what());
  }
}

// Sets a kind tag and the one field that goes with it; the other fields keep their defaults, so
// ids with equal tags differ only by that field. The tag is compared first and so drives the
// listing order: of the number keys 2.5 and 10, 10 gets tag 2 and 2.5 gets tag 3, so Keys lists 10
// first.
TypedDictionary::KeyId TypedDictionary::IdOf(const Value& key) const {
  using K = Value::Kind;
  KeyId id;
  switch (key.kind()) {
    case K::Bool:
      id.kind = 1, id.i = key.AsBool() ? 1 : 0;
      return id;
    case K::Integer:
      id.kind = 2, id.i = key.AsInteger();
      return id;
    case K::Enum:
      id.kind = 2, id.i = key.AsEnum().value;
      return id;
    case K::Number: {
      double d = key.AsNumber();
      // NaN compares false with every number, itself included, which would break the strict
      // ordering std::map relies on.
      if (std::isnan(d)) throw ReflectError(type_->Name() + ": NaN can't be a key");
      // 2.0 and 2 are one key, as in a Lua table.
      if (std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
        // The range test before this cast keeps it defined: -2^63 fits in int64_t, 2^63 doesn't.
        id.kind = 2, id.i = static_cast<int64_t>(d);
      } else {
        // Fractions, whole numbers outside the int64_t range and the infinities stay doubles.
        id.kind = 3, id.d = d;
      }
      return id;
    }
    case K::String:
      id.kind = 4, id.s = key.AsString();
      return id;
    case K::Object:
      // Identity is the address, so object keys are listed in address order, which can change from
      // run to run.
      id.kind = 5, id.p = key.AsObject().raw();
      return id;
    case K::Instance:
      id.kind = 6, id.p = key.AsInstance().ptr.get();
      return id;
    case K::Type:
      id.kind = 7, id.p = key.AsType();
      return id;
    // Nil, vectors, colors, lists, maps and functions are among the kinds that end here.
    default:
      throw ReflectError(type_->Name() + ": a " + key.TypeName() + " can't be a key");
  }
}

namespace {
Value CoerceValue(const TypedDictionary& d, const Value& value) {
  try {
    return d.valueType().Coerce(value);
  } catch (const ReflectError& e) {
    throw ReflectError(d.type()->Name() + ": value: " + e.what());
  }
}
}  // namespace

void TypedDictionary::Add(const Value& key, const Value& value) {
  Value k = CoerceKey(key);
  Value v = CoerceValue(*this, value);
  KeyId id = IdOf(k);
  if (entries_.count(id)) throw ReflectError(type_->Name() + ".Add: the key " + k.ToString() + " is already present");
  // Tested after the duplicate check, so a full dictionary still reports a repeated key as a
  // duplicate.
  if (Count() >= kMaxCount) throw ReflectError(type_->Name() + ": the dictionary is full");
  entries_.emplace(std::move(id), std::make_pair(std::move(k), std::move(v)));
}

void TypedDictionary::Set(const Value& key, const Value& value) {
  Value k = CoerceKey(key);
  Value v = CoerceValue(*this, value);
  KeyId id = IdOf(k);
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    // Only the value is replaced and the count stays the same, so this path works on a full
    // dictionary too.
    it->second.second = std::move(v);
    return;
  }
  if (Count() >= kMaxCount) throw ReflectError(type_->Name() + ": the dictionary is full");
  entries_.emplace(std::move(id), std::make_pair(std::move(k), std::move(v)));
}

Value TypedDictionary::Get(const Value& key) const {
  Value k = CoerceKey(key);
  auto it = entries_.find(IdOf(k));
  if (it == entries_.end()) throw ReflectError(type_->Name() + ": no key " + k.ToString());
  return it->second.second;
}

bool TypedDictionary::TryGetValue(const Value& key, Value& value) const {
  value = Value();
  if (!ContainsKey(key)) return false;
  value = Get(key);
  return true;
}

// Coerces directly instead of through CoerceKey. Nil still gives false: if the key type lets it
// through, IdOf throws and the catch answers.
bool TypedDictionary::ContainsKey(const Value& key) const {
  try {
    return entries_.count(IdOf(keyType().Coerce(key))) > 0;
  } catch (const ReflectError&) {
    return false;  // a key of another type is never present
  }
}

// ContainsKey has already run the same coercion and IdOf on this key, so a key that makes them
// throw returns false before the erase.
bool TypedDictionary::Remove(const Value& key) {
  if (!ContainsKey(key)) return false;
  entries_.erase(IdOf(keyType().Coerce(key)));
  return true;
}

std::vector<Value> TypedDictionary::Keys() const {
  std::vector<Value> out;
  out.reserve(entries_.size());
  for (const auto& [id, kv] : entries_) out.push_back(kv.first);
  return out;
}

std::vector<Value> TypedDictionary::Values() const {
  std::vector<Value> out;
  out.reserve(entries_.size());
  for (const auto& [id, kv] : entries_) out.push_back(kv.second);
  return out;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TypedDictionary>("engine", "TypedDictionary")
      .Property("Count", &TypedDictionary::Count)
      .Property("KeyType", [](const TypedDictionary& d) { return d.keyType().ToValue(); })
      .Property("ValueType", [](const TypedDictionary& d) { return d.valueType().ToValue(); })
      .Property("Type", [](const TypedDictionary& d) { return d.type(); })
      .Method("Add", &TypedDictionary::Add, {"key", "value"})
      .Method("Set", &TypedDictionary::Set, {"key", "value"})
      .Method("Get", &TypedDictionary::Get, {"key"})
      .Method("TryGetValue", &TypedDictionary::TryGetValue, {"key", "value"})
      .Method("ContainsKey", &TypedDictionary::ContainsKey, {"key"})
      .Method("Remove", &TypedDictionary::Remove, {"key"})
      .Method("Clear", &TypedDictionary::Clear)
      .Property("Keys", &TypedDictionary::Keys)
      .Property("Values", &TypedDictionary::Values);
}
