#pragma once
// TypeRegistry: the process-wide set of type descriptions.
//
// Filled during static initialisation by the registration blocks in each
// class's .cpp (programs link the libraries whole, so every block runs); read
// only afterwards, except the cache of dynamic-type answers, which is locked.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/reflect/TypeInfo.h"

namespace engine {

// A static member of `owner` that scripts call as a method of another class
// (the target) and its subclasses: `method` is its script view, without the
// first parameter, which receives the object the method is called on.
struct ExtensionMethod {
  const TypeInfo* owner = nullptr;
  MethodInfo method;  // instance overloads, in the owner's order
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  // Used by the builders. A second description of the same C++ type replaces
  // the first (the same TypeInfo object is reused, so pointers stay valid).
  TypeInfo& Add(std::string ns, std::string name, const std::type_info& cpp, TypeKind kind);

  // By full name ("engine.Transform", "AssetBundles.AssetBundleManager", or
  // "Setting" for a type without a namespace).
  const TypeInfo* Find(std::string_view fullName) const;
  // By simple name; when several namespaces share it, the one without a
  // namespace wins, then the first registered.
  const TypeInfo* FindSimple(std::string_view name) const;
  // Full name first, then simple name: how scene files and scripts name types.
  const TypeInfo* Resolve(std::string_view name) const;
  const TypeInfo* Find(std::type_index cpp) const;
  template <typename T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  // The nearest registered class of an object's dynamic type: its exact class
  // if registered, else the most derived registered class it is an instance of.
  const TypeInfo* TypeOf(const Object* obj) const;
  // Every description, ordered by full name.
  std::vector<const TypeInfo*> All() const;

  // Used by ClassBuilder::Extends: offers the static method `name` of `owner`
  // as a method of `target`. Throws ReflectError if `owner` declares no such
  // static method or an overload of it has no parameter for the object.
  void AddExtension(const std::type_info& target, const TypeInfo& owner, const std::string& name);
  // The extension methods declared for `target` itself (not for its bases),
  // in registration order.
  std::vector<const ExtensionMethod*> ExtensionsOf(const TypeInfo& target) const;

 private:
  TypeRegistry() = default;
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::type_index, TypeInfo*> byCpp_;
  std::unordered_map<std::string, TypeInfo*> byFullName_;
  std::unordered_map<std::type_index, std::vector<std::unique_ptr<ExtensionMethod>>> extensions_;
  mutable std::mutex cacheMutex_;
  mutable std::unordered_map<std::type_index, const TypeInfo*> dynamicCache_;
};

template <typename T>
const TypeInfo* TypeOf() {
  return TypeRegistry::Get().Find<T>();
}

}  // namespace engine
