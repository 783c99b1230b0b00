/*
 * Holds the non-template half of the Value conversions, so the templates in the header can share
 * one copy of the text, type-lookup, instance and error code. A conversion reads the Value's kind
 * first, then either returns the C++ form or ends in a ReflectError that names both the wanted and
 * the held type. Type questions go to the process-wide TypeRegistry, whose descriptions supply
 * display names and the upcasts between plain classes. The six engine value types are read at the
 * end, straight from the Value's own storage.
 */
#include "engine/reflect/ValueTraits.h"

#include <cfloat>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace reflect_detail {

// The result refers either to the static empty string or to the text inside `v`. The string_view
// and const char* traits pass that storage on, so what they return is valid only while `v` lives
// unchanged. Kinds other than nil and string throw from AsString; a number isn't turned into text.
const std::string& TextOrEmpty(const Value& v) {
  static const std::string kEmpty;
  if (v.IsNil()) return kEmpty;
  return v.AsString();
}

// Declared [[noreturn]] in the header, which lets the From functions below end with this call and
// no return statement.
void ThrowExpected(const std::string& expected, const Value& got) {
  throw ReflectError("expected " + expected + ", got " + got.TypeName());
}

// Falls back to the C++ name so that an error about an unregistered class still names it.
std::string DisplayName(const std::type_info& cpp) {
  if (const TypeInfo* t = FindType(cpp)) return t->name();
  return SimpleTypeName(cpp);
}

const TypeInfo* FindType(const std::type_info& cpp) { return TypeRegistry::Get().Find(std::type_index(cpp)); }

const TypeInfo* ResolveTypeName(std::string_view name) { return TypeRegistry::Get().Resolve(name); }

// Tries the exact C++ type first, which works even for classes that were never registered; a base
// class is reached only when both ends have a TypeInfo. The result is borrowed from the instance,
// and callers that need ownership pair it with the instance's shared_ptr.
void* InstancePointer(const Value& v, const std::type_info& target) {
  if (v.kind() != Value::Kind::Instance) return nullptr;
  const auto& inst = v.AsInstance();
  if (!inst.ptr || !inst.cpp) return nullptr;
  if (*inst.cpp == target) return inst.ptr.get();
  // An instance made without a description has a null type, so it is looked up again here by its
  // C++ type.
  const TypeInfo* from = inst.type ? inst.type : FindType(*inst.cpp);
  const TypeInfo* to = FindType(target);
  if (!from || !to) return nullptr;
  // The address of a base part can differ from that of the whole object, so the pointer must go
  // through Upcast and not be reused as it is.
  return from->Upcast(inst.ptr.get(), to);
}

// A null pointer becomes nil, not an instance holding nothing. Keeping the address of `cpp` is
// fine for typeid results, which last as long as the program.
Value MakeInstance(std::shared_ptr<void> ptr, const std::type_info& cpp) {
  if (!ptr) return Value();
  return Value(Value::Instance{std::move(ptr), &cpp, FindType(cpp)});
}

float ToFloat(double d) {
  // Out-of-range doubles become infinities instead of an undefined cast.
  if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
  // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
  // most negative one. NaN fails both comparisons and stays NaN through the cast.
  if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// The index only decides whether "receiver: " is added: with `what` as "Move" and a failed
// receiver, the text starts "Move: receiver: expected". The new error is a plain ReflectError, so
// the slot number is no longer available to whoever catches it.
void RethrowNamed(const std::string& what, const ArgumentError& e) {
  if (e.index == static_cast<size_t>(-1)) throw ReflectError(what + ": receiver: " + e.what());
  throw ReflectError(what + ": " + e.what());
}

// The null test must come first, since the kind test and its message both read through `type`.
// Callers get a reference and needn't check again.
const TypeInfo& RequireObjectType(const TypeInfo* type, const char* what) {
  if (!type) throw ReflectError(std::string(what) + ": the type is nil");
  if (type->kind() != TypeKind::Component && type->kind() != TypeKind::ObjectClass)
    throw ReflectError(std::string(what) + ": " + type->fullName() + " is not an engine object class");
  return *type;
}

}  // namespace reflect_detail

// Vector2 and Vector3 convert into each other, as game code mixes them.
Vector2 ValueTraits<Vector2>::From(const Value& v) {
  if (auto* p = v.GetIf<Vector2>()) return *p;
  if (auto* p = v.GetIf<Vector3>()) return Vector2(*p);
  reflect_detail::ThrowExpected("Vector2", v);
}
Vector3 ValueTraits<Vector3>::From(const Value& v) {
  if (auto* p = v.GetIf<Vector3>()) return *p;
  if (auto* p = v.GetIf<Vector2>()) return Vector3(*p);
  reflect_detail::ThrowExpected("Vector3", v);
}
// Unlike Vector2 and Vector3, the remaining types accept only their own kind: a Vector3 given here
// throws "expected Vector4, got Vector3", and a Vector4 isn't taken as a Color. Nil throws as
// well, as these types have no empty form.
Vector4 ValueTraits<Vector4>::From(const Value& v) {
  if (auto* p = v.GetIf<Vector4>()) return *p;
  reflect_detail::ThrowExpected("Vector4", v);
}
Quaternion ValueTraits<Quaternion>::From(const Value& v) {
  if (auto* p = v.GetIf<Quaternion>()) return *p;
  reflect_detail::ThrowExpected("Quaternion", v);
}
Color ValueTraits<Color>::From(const Value& v) {
  if (auto* p = v.GetIf<Color>()) return *p;
  reflect_detail::ThrowExpected("Color", v);
}
Rect ValueTraits<Rect>::From(const Value& v) {
  if (auto* p = v.GetIf<Rect>()) return *p;
  reflect_detail::ThrowExpected("Rect", v);
}

}  // namespace engine
