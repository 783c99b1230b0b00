#pragma once
// ElementType: the item type of a typed container or the parameter type of a
// delegate made at run time (see TypedArray, TypedList, TypedDictionary,
// GenericType). Scripts name one with
//   - a class table or a registered type name: engine.GameObject, "Vector3",
//     an enumeration, a plain reflected class;
//   - a plain type name: "bool"/"boolean", "int"/"integer"/"long",
//     "float"/"double"/"number", "string", "function", "type", "any"/"object";
//   - a constructed type (MakeGenericListType's result) for nested containers.
//
// Coerce checks a value against the type and gives the value as stored:
// whole numbers become integers for "int", integers become numbers for
// "float", integers become enum values. Reference kinds (strings, objects,
// instances, functions, types, containers, any) accept nil; bool, numbers,
// value types and enums don't. Value type: copied freely.
#include <memory>
#include <string>

#include "engine/reflect/TypeDesc.h"
#include "engine/reflect/Value.h"
#include "engine/reflect/ValueTraits.h"

namespace engine {

class GenericType;
class TypeInfo;

class ElementType {
 public:
  enum class Kind { Any, Bool, Integer, Number, String, Function, Type, Class, Generic };

  ElementType() = default;
  explicit ElementType(Kind kind) : kind_(kind) {}
  // A registered class, value type or enumeration; throws ReflectError for a
  // static class or null.
  static ElementType OfClass(const TypeInfo* type);
  static ElementType OfGeneric(std::shared_ptr<const GenericType> generic);
  // As scripts pass it (see above); throws ReflectError naming what was given.
  static ElementType FromValue(const Value& v);

  Kind kind() const { return kind_; }
  const TypeInfo* type() const { return type_; }
  const std::shared_ptr<const GenericType>& generic() const { return generic_; }

  // "int", "string", "GameObject", "List<int>".
  std::string Name() const;
  // The value scripts get back for this type (a class, a constructed type or the plain name).
  Value ToValue() const;
  friend bool operator==(const ElementType& a, const ElementType& b);

  // `v` as stored under this type; throws ReflectError("expected int, got string").
  Value Coerce(const Value& v) const;
  // A new array slot: 0, 0.0, false, the value type's default, the enum's 0, else nil.
  Value DefaultValue() const;
  // True if a reflected parameter of type `desc` has exactly this type.
  bool Matches(const TypeDesc& desc) const;
  bool AcceptsNil() const;
  // Keys: bool, numbers, strings, enums, objects, instances, types, any.
  bool IsKeyType() const;

 private:
  Kind kind_ = Kind::Any;
  const TypeInfo* type_ = nullptr;
  std::shared_ptr<const GenericType> generic_;
};

// Item types cross from scripts as class tables, names or constructed types.
template <>
struct ValueTraits<ElementType> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Any); }
  static Value To(const ElementType& e) { return e.ToValue(); }
  static ElementType From(const Value& v) { return ElementType::FromValue(v); }
};

}  // namespace engine
