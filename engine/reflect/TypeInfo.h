#pragma once
// TypeInfo: the one description of a class, enum or value type that scripts
// and content files can reach. The Lua binding, the scene loader, message
// dispatch and the API annotation writer all read it.
//
// Descriptions are written with ClassBuilder / EnumBuilder (ClassBuilder.h) in
// the class's own .cpp and registered at static initialisation; the registry
// owns them and they never change after main() starts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/reflect/MemberInfo.h"

namespace engine {

class Component;
class Object;

enum class TypeKind {
  ObjectClass,  // an engine object (Object and its non-component subclasses)
  Component,    // a component class
  ValueType,    // Vector2, Vector3, Quaternion, Color, ...: copied by value
  PlainClass,   // a C++ class held as a Value instance (managers, records)
  StaticClass,  // only static members (Time, Application, Debug)
  Enum,
};

class TypeInfo {
 public:
  TypeInfo(std::string ns, std::string name, const std::type_info& cpp, TypeKind kind);

  // The name scripts see ("Transform") and its namespace ("engine", or "").
  const std::string& name() const { return name_; }
  const std::string& ns() const { return ns_; }
  // "engine.Transform", or just the name without a namespace.
  std::string fullName() const;
  TypeKind kind() const { return kind_; }
  std::type_index cppType() const { return std::type_index(*cpp_); }
  const TypeInfo* base() const;
  // True for this type and every class derived from it.
  bool IsSubclassOf(const TypeInfo* other) const;

  const std::vector<MethodOverload>& constructors() const { return constructors_; }
  const std::vector<PropertyInfo>& properties() const { return properties_; }  // own only
  const std::vector<MethodInfo>& methods() const { return methods_; }           // own only
  const std::vector<EnumMember>& enumMembers() const { return enumMembers_; }

  // Lookups through the base chain, most derived first.
  const PropertyInfo* FindProperty(std::string_view name) const;
  std::vector<const MethodOverload*> FindOverloads(std::string_view name, bool isStatic) const;
  // The extension methods of that name offered on this class or its bases
  // (TypeRegistry::AddExtension), as instance overloads, nearest class first.
  std::vector<const MethodOverload*> FindExtensionOverloads(std::string_view name) const;
  std::optional<int64_t> EnumValueOf(std::string_view member) const;
  const EnumMember* EnumMemberOf(int64_t value) const;

  // dynamic_cast test of an object against this class (false for non-object types).
  bool IsInstance(const Object* obj) const { return isInstance_ && obj && isInstance_(obj); }
  bool CanCreateComponent() const { return static_cast<bool>(createComponent_); }
  // A new unattached component of this class; null if it has no factory.
  Ref<Component> CreateComponent() const;
  // Converts a pointer to an instance of this plain class into a pointer to
  // `target` (this class or one of its bases); null if `target` isn't one.
  void* Upcast(void* p, const TypeInfo* target) const;

  // Calls. Each chooses the overload by argument count and types, converts
  // the arguments, and returns the results: the return value (unless void),
  // then the out parameters. Throws ReflectError naming the member.
  // InvokeMethod falls back to extension methods when the class has no
  // method of that name.
  std::vector<Value> InvokeMethod(std::string_view method, Value& self, std::span<const Value> args) const;
  std::vector<Value> InvokeStatic(std::string_view method, std::span<const Value> args) const;
  Value Construct(std::span<const Value> args) const;
  Value GetProperty(Value& self, std::string_view property) const;
  void SetProperty(Value& self, std::string_view property, const Value& value) const;

  // The overload of `candidates` that fits `args` best, or null. Exact kinds
  // beat conversions (integer for number, Vector2 for Vector3); ties go to the
  // earliest candidate.
  static const MethodOverload* SelectOverload(const std::vector<const MethodOverload*>& candidates,
                                              std::span<const Value> args);
  // Runs one overload with the caller's arguments (defaults filled in, out
  // slots added). `what` names the member in errors ("Transform.SetParent").
  static std::vector<Value> Call(const MethodOverload& overload, Value& self, std::span<const Value> args,
                                 std::string_view what);
  // The error Call reports for an argument conversion that failed inside
  // `overload` (`index` is the parameter's slot, or npos for the receiver).
  static std::string ArgumentFailure(const MethodOverload& overload, size_t index, std::string_view message,
                                     std::string_view what);
  // The kinds of `args` as "no overload takes (...)" errors list them: "integer, string".
  static std::string ArgTypes(std::span<const Value> args);

 private:
  template <typename T>
  friend class ClassBuilder;
  template <typename E>
  friend class EnumBuilder;

  std::vector<Value> InvokeNamed(std::string_view method, Value& self, std::span<const Value> args,
                                 bool isStatic) const;
  MethodInfo& MethodSlot(const std::string& name);

  std::string ns_;
  std::string name_;
  const std::type_info* cpp_;
  TypeKind kind_;
  const std::type_info* base_ = nullptr;
  void* (*toBase_)(void*) = nullptr;  // plain classes: this class's pointer to its base's
  bool (*isInstance_)(const Object*) = nullptr;
  Ref<Component> (*createComponent_)() = nullptr;
  std::vector<MethodOverload> constructors_;
  std::vector<PropertyInfo> properties_;
  std::vector<MethodInfo> methods_;
  std::vector<EnumMember> enumMembers_;
};

}  // namespace engine
