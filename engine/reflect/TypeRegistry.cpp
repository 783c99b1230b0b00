#include "engine/reflect/TypeRegistry.h"

#include <algorithm>

#include "engine/reflect/ReflectError.h"
#include "engine/reflect/ValueTraits.h"

// Defined by the runtime library alone, which links the engine and shell
// archives whole. A program that links the engine archive by itself would
// drop every class description that nothing names; it fails to link instead.
extern "C" const int tolva_runtime_links_whole_archives;

namespace engine {

TypeRegistry& TypeRegistry::Get() {
  // Function-local: registration blocks of other files run during static
  // initialisation, in no particular order.
  static TypeRegistry registry;
  // Reading the value keeps the reference to the symbol in every build type.
  static const bool linkedWhole = tolva_runtime_links_whole_archives == 1;
  (void)linkedWhole;
  return registry;
}

TypeInfo& TypeRegistry::Add(std::string ns, std::string name, const std::type_info& cpp, TypeKind kind) {
  std::type_index key(cpp);
  TypeInfo* info;
  if (auto it = byCpp_.find(key); it != byCpp_.end()) {
    info = it->second;
    byFullName_.erase(info->fullName());
    *info = TypeInfo(std::move(ns), std::move(name), cpp, kind);
  } else {
    types_.push_back(std::make_unique<TypeInfo>(std::move(ns), std::move(name), cpp, kind));
    info = types_.back().get();
    byCpp_[key] = info;
  }
  byFullName_[info->fullName()] = info;
  std::lock_guard<std::mutex> lock(cacheMutex_);
  dynamicCache_.clear();
  return *info;
}

const TypeInfo* TypeRegistry::Find(std::string_view fullName) const {
  auto it = byFullName_.find(std::string(fullName));
  return it == byFullName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindSimple(std::string_view name) const {
  const TypeInfo* found = nullptr;
  for (auto& t : types_) {
    if (t->name() != name) continue;
    if (t->ns().empty()) return t.get();
    if (!found) found = t.get();
  }
  return found;
}

const TypeInfo* TypeRegistry::Resolve(std::string_view name) const {
  if (const TypeInfo* t = Find(name)) return t;
  return FindSimple(name);
}

const TypeInfo* TypeRegistry::Find(std::type_index cpp) const {
  auto it = byCpp_.find(cpp);
  return it == byCpp_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::TypeOf(const Object* obj) const {
  if (!obj) return nullptr;
  std::type_index key(typeid(*obj));
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (auto it = dynamicCache_.find(key); it != dynamicCache_.end()) return it->second;
  }
  const TypeInfo* best = Find(key);
  if (!best) {
    // An unregistered subclass: the most derived registered class it is an instance of.
    for (auto& t : types_) {
      if (!t->IsInstance(obj)) continue;
      if (!best || t->IsSubclassOf(best)) best = t.get();
    }
  }
  std::lock_guard<std::mutex> lock(cacheMutex_);
  dynamicCache_[key] = best;
  return best;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->fullName() < b->fullName(); });
  return out;
}

namespace {

constexpr size_t kReceiver = static_cast<size_t>(-1);

// The script view of one static overload: its first parameter becomes the
// receiver, and argument numbers in errors count from the next one.
MethodOverload AsExtension(const MethodOverload& fn) {
  MethodOverload m;
  m.params.assign(fn.params.begin() + 1, fn.params.end());
  m.result = fn.result;
  m.invoke = [call = fn.invoke, required = fn.params[0].required](Value& self, std::vector<Value>& args) {
    if (required && self.IsNullLike())
      throw reflect_detail::ArgumentError(kReceiver, self.IsNil() ? "the object is nil" : "the object has been destroyed");
    std::vector<Value> all;
    all.reserve(args.size() + 1);
    all.push_back(self);
    for (Value& a : args) all.push_back(std::move(a));
    Value none;
    Value result;
    try {
      result = call(none, all);
    } catch (const reflect_detail::ArgumentError& e) {
      throw reflect_detail::ArgumentError(e.index == 0 || e.index == kReceiver ? kReceiver : e.index - 1, e.what());
    }
    // Out parameters come back through the caller's slots.
    for (size_t i = 0; i < args.size(); ++i) args[i] = std::move(all[i + 1]);
    return result;
  };
  return m;
}

}  // namespace

void TypeRegistry::AddExtension(const std::type_info& target, const TypeInfo& owner, const std::string& name) {
  auto ext = std::make_unique<ExtensionMethod>();
  ext->owner = &owner;
  ext->method.name = name;
  for (const auto& m : owner.methods()) {
    if (m.name != name) continue;
    for (const MethodOverload& o : m.overloads) {
      if (!o.isStatic) continue;
      if (o.params.empty() || o.params[0].out)
        throw ReflectError(owner.name() + "." + name + ": an extension method takes the object as its first parameter");
      ext->method.overloads.push_back(AsExtension(o));
    }
  }
  if (ext->method.overloads.empty())
    throw ReflectError(owner.name() + "." + name + ": no static method of that name to offer as an extension");
  extensions_[std::type_index(target)].push_back(std::move(ext));
}

std::vector<const ExtensionMethod*> TypeRegistry::ExtensionsOf(const TypeInfo& target) const {
  std::vector<const ExtensionMethod*> out;
  if (auto it = extensions_.find(target.cppType()); it != extensions_.end())
    for (const auto& e : it->second) out.push_back(e.get());
  return out;
}

}  // namespace engine
