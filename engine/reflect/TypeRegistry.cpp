#include "engine/reflect/TypeRegistry.h"

#include <algorithm>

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

}  // namespace engine
