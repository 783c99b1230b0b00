/*
 * Turns what a script passes as an item type into an ElementType, then holds values to it.
 * FromValue reads a class, a name or a constructed type and ends in a plain kind, OfClass or
 * OfGeneric; after that the kind steers each switch, with type_ read for Class and generic_ for
 * Generic. Coerce settles nil first through AcceptsNil, then goes by kind, then by the kind of the
 * class, and either returns the value to store or throws through Expected. Class names are
 * resolved in TypeRegistry at the time of the call, so a class has to be registered before its
 * name is used.
 */
#include "engine/reflect/ElementType.h"

#include <cmath>
#include <string_view>
#include <typeindex>
#include <utility>

#include "engine/reflect/GenericType.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/TypedArray.h"
#include "engine/reflect/TypedDictionary.h"
#include "engine/reflect/TypedList.h"

namespace engine {

namespace {

using K = ElementType::Kind;

struct PlainName {
  std::string_view name;
  K kind;
};
// Several spellings share one kind, so the spelling is lost once parsed: "long" becomes Integer,
// which Name() gives back as "int".
constexpr PlainName kPlainNames[] = {
    {"bool", K::Bool},     {"boolean", K::Bool},      {"int", K::Integer},   {"integer", K::Integer},
    {"long", K::Integer},  {"float", K::Number},      {"double", K::Number}, {"number", K::Number},
    {"string", K::String}, {"function", K::Function}, {"type", K::Type},     {"any", K::Any},
    {"object", K::Any},
};

// Being noreturn lets the cases in Coerce end with this call: control can't run on into the next
// case, and no return is needed after it.
[[noreturn]] void Expected(const ElementType& t, const Value& got) {
  throw ReflectError("expected " + t.Name() + ", got " + got.TypeName());
}

// The type recorded in the instance wins; the registry lookup by C++ type serves instances that
// carry none. Null means the class can't be determined, which Coerce refuses.
const TypeInfo* InstanceType(const Value::Instance& inst) {
  if (inst.type) return inst.type;
  return inst.cpp ? TypeRegistry::Get().Find(std::type_index(*inst.cpp)) : nullptr;
}

// The constructed type of a container instance, or null for anything else.
const GenericType* ContainerType(const Value& v) {
  if (v.kind() != Value::Kind::Instance) return nullptr;
  const Value::Instance& inst = v.AsInstance();
  if (!inst.ptr || !inst.cpp) return nullptr;
  // The stored pointer is untyped here, so the exact typeid has to match before each cast. The
  // result is borrowed from the container and is only for use while that container lives.
  if (*inst.cpp == typeid(TypedArray)) return static_cast<const TypedArray*>(inst.ptr.get())->type().get();
  if (*inst.cpp == typeid(TypedList)) return static_cast<const TypedList*>(inst.ptr.get())->type().get();
  if (*inst.cpp == typeid(TypedDictionary)) return static_cast<const TypedDictionary*>(inst.ptr.get())->type().get();
  return nullptr;
}

}  // namespace

ElementType ElementType::OfClass(const TypeInfo* type) {
  if (!type) throw ReflectError("the item type is nil");
  if (type->kind() == TypeKind::StaticClass)
    throw ReflectError(type->fullName() + " is a static class and can't be an item type");
  ElementType e(Kind::Class);
  e.type_ = type;
  return e;
}

ElementType ElementType::OfGeneric(std::shared_ptr<const GenericType> generic) {
  if (!generic) throw ReflectError("the item type is nil");
  ElementType e(Kind::Generic);
  e.generic_ = std::move(generic);
  return e;
}

ElementType ElementType::FromValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Type:
      return OfClass(v.AsType());
    case Value::Kind::String: {
      const std::string& name = v.AsString();
      // Plain names are tried before the registry, so a registered class called "object" could be
      // reached by passing the class itself but not by this string.
      for (const PlainName& p : kPlainNames)
        if (p.name == name) return ElementType(p.kind);
      if (const TypeInfo* t = TypeRegistry::Get().Resolve(name)) return OfClass(t);
      throw ReflectError("unknown item type '" + name + "'");
    }
    case Value::Kind::Instance: {
      const Value::Instance& inst = v.AsInstance();
      // The new shared_ptr shares ownership with the instance's pointer, so the constructed type
      // stays alive for as long as this ElementType or a copy of it does, even after the script
      // drops its own reference.
      if (inst.cpp && *inst.cpp == typeid(GenericType) && inst.ptr)
        return OfGeneric(std::shared_ptr<const GenericType>(inst.ptr, static_cast<const GenericType*>(inst.ptr.get())));
      break;
    }
    case Value::Kind::Nil:
      throw ReflectError("the item type is nil");
    default:
      break;
  }
  throw ReflectError("expected an item type (a class, a type name or a constructed type), got " + v.TypeName());
}

std::string ElementType::Name() const {
  switch (kind_) {
    case Kind::Any:
      return "any";
    case Kind::Bool:
      return "bool";
    case Kind::Integer:
      return "int";
    case Kind::Number:
      return "float";
    case Kind::String:
      return "string";
    case Kind::Function:
      return "function";
    case Kind::Type:
      return "type";
    case Kind::Class:
      return type_ ? type_->name() : "?";
    case Kind::Generic:
      return generic_ ? generic_->Name() : "?";
  }
  return "?";
}

// FromValue accepts each form returned here, so a type handed to a script can be passed back in:
// Integer goes out as "int" and is read as Integer again.
Value ElementType::ToValue() const {
  if (kind_ == Kind::Class) return Value::FromType(type_);
  if (kind_ == Kind::Generic) return ValueTraits<std::shared_ptr<const GenericType>>::To(generic_);
  return Value(Name());
}

bool operator==(const ElementType& a, const ElementType& b) {
  if (a.kind_ != b.kind_) return false;
  if (a.kind_ == ElementType::Kind::Class) return a.type_ == b.type_;
  // Constructed types compare by content, not by address: two List<int> types made separately are
  // equal, which lets a container made from one be stored under the other.
  if (a.kind_ == ElementType::Kind::Generic) return a.generic_ && b.generic_ && *a.generic_ == *b.generic_;
  return true;
}

bool ElementType::AcceptsNil() const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Number:
      return false;
    case Kind::Class:
      return type_ && type_->kind() != TypeKind::ValueType && type_->kind() != TypeKind::Enum;
    default:
      return true;
  }
}

bool ElementType::IsKeyType() const {
  switch (kind_) {
    case Kind::Function:
    case Kind::Generic:
      return false;
    case Kind::Class:
      // Enums, objects and plain classes pass as keys; value types such as Vector3 don't.
      // GenericType's constructor relies on this answer to refuse a dictionary.
      return type_ && type_->kind() != TypeKind::ValueType;
    default:
      return true;
  }
}

Value ElementType::Coerce(const Value& v) const {
  if (v.IsNil()) {
    if (AcceptsNil()) return Value();
    Expected(*this, v);
  }
  switch (kind_) {
    case Kind::Any:
      return v;
    case Kind::Bool:
      if (v.kind() != Value::Kind::Bool) Expected(*this, v);
      return v;
    case Kind::Integer:
      if (v.kind() == Value::Kind::Integer) return v;
      if (v.kind() == Value::Kind::Number) {
        // The bounds are -2^63, which int64_t can hold, and 2^63, which is one past its maximum
        // and so is excluded. Casting a double outside them would be undefined behaviour. 3.0 is
        // stored as the integer 3; NaN fails the first test because it never equals itself, and
        // infinity fails the range.
        double d = v.AsNumber();
        // Only whole numbers in range: 1.5 or 1e30 is no integer.
        if (std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
          return Value(static_cast<int64_t>(d));
      }
      Expected(*this, v);
    case Kind::Number:
      if (v.kind() == Value::Kind::Number) return v;
      // The conversion can round: a double holds whole numbers exactly only up to 2^53, so larger
      // integers may change in the last digits.
      if (v.kind() == Value::Kind::Integer) return Value(static_cast<double>(v.AsInteger()));
      Expected(*this, v);
    case Kind::String:
      if (v.kind() != Value::Kind::String) Expected(*this, v);
      return v;
    case Kind::Function:
      if (v.kind() != Value::Kind::Callable) Expected(*this, v);
      return v;
    case Kind::Type:
      if (v.kind() != Value::Kind::Type) Expected(*this, v);
      return v;
    case Kind::Generic: {
      // The whole constructed type has to be equal and items aren't converted: a List<int> is
      // refused where List<float> is expected, although a single int would be accepted as a float.
      const GenericType* g = ContainerType(v);
      if (!g || !(*g == *generic_)) Expected(*this, v);
      return v;
    }
    case Kind::Class:
      break;
  }
  // Only Kind::Class gets here, since the other kinds have returned or thrown. type_ is read
  // without a null check, which holds for types made by OfClass.
  switch (type_->kind()) {
    case TypeKind::ObjectClass:
    case TypeKind::Component: {
      if (v.kind() != Value::Kind::Object) Expected(*this, v);
      // A destroyed object keeps its class; it reads as destroyed where it is used.
      if (!type_->IsInstance(v.AsObject().raw())) Expected(*this, v);
      return v;
    }
    case TypeKind::ValueType: {
      // Value types need the exact C++ type, with no conversion between them: a Vector3 isn't
      // taken for a Vector4.
      const std::type_info* held = Value::ValueTypeOf(v.kind());
      if (!held || std::type_index(*held) != type_->cppType()) Expected(*this, v);
      return v;
    }
    case TypeKind::Enum: {
      if (v.kind() == Value::Kind::Enum) {
        Value::EnumValue e = v.AsEnum();
        // An enum value that carries no type is adopted, while one of another enumeration is
        // refused. The result is always stamped with type_, and the number isn't checked against
        // the enumeration's members.
        if (e.type && e.type != type_) Expected(*this, v);
        return Value(Value::EnumValue{e.value, type_});
      }
      if (v.kind() == Value::Kind::Integer) return Value(Value::EnumValue{v.AsInteger(), type_});
      Expected(*this, v);
    }
    case TypeKind::PlainClass: {
      if (v.kind() != Value::Kind::Instance) Expected(*this, v);
      // Derived classes are accepted, so the stored value may be of a more specific class than the
      // item type.
      const TypeInfo* held = InstanceType(v.AsInstance());
      if (!held || !held->IsSubclassOf(type_)) Expected(*this, v);
      return v;
    }
    case TypeKind::StaticClass:
      break;
  }
  Expected(*this, v);
}

Value ElementType::DefaultValue() const {
  switch (kind_) {
    case Kind::Bool:
      return Value(false);
    case Kind::Integer:
      return Value(int64_t{0});
    case Kind::Number:
      return Value(0.0);
    case Kind::Class:
      // Zero is used whether or not the enumeration has a member with that value.
      if (type_->kind() == TypeKind::Enum) return Value(Value::EnumValue{0, type_});
      if (type_->kind() == TypeKind::ValueType) {
        // The C++ type is known only at run time, so the default is found by comparing it with
        // each built-in value type in turn.
        const std::type_index t = type_->cppType();
        if (t == std::type_index(typeid(Vector2))) return Value(Vector2());
        if (t == std::type_index(typeid(Vector3))) return Value(Vector3());
        if (t == std::type_index(typeid(Vector4))) return Value(Vector4());
        if (t == std::type_index(typeid(Quaternion))) return Value(Quaternion());
        if (t == std::type_index(typeid(Color))) return Value(Color());
        if (t == std::type_index(typeid(Rect))) return Value(Rect());
      }
      return Value();
    // Strings land here too: a new string slot holds nil, not an empty string.
    default:
      return Value();
  }
}

// Stricter than Coerce, because nothing is converted: Integer doesn't match a Number parameter
// even though Coerce would turn an integer into a number.
bool ElementType::Matches(const TypeDesc& desc) const {
  using D = TypeDesc::Kind;
  switch (kind_) {
    case Kind::Any:
      return desc.kind == D::Any;
    case Kind::Bool:
      return desc.kind == D::Bool;
    case Kind::Integer:
      return desc.kind == D::Integer;
    case Kind::Number:
      return desc.kind == D::Number;
    case Kind::String:
      return desc.kind == D::String;
    case Kind::Function:
      return desc.kind == D::Function;
    case Kind::Type:
      return desc.kind == D::Type;
    case Kind::Class:
      return (desc.kind == D::Object || desc.kind == D::ValueType || desc.kind == D::Enum ||
              desc.kind == D::Instance) &&
             desc.type() == type_;
    case Kind::Generic:
      // A constructed type matches no description, not even one of kind List or Map.
      return false;
  }
  return false;
}

}  // namespace engine
