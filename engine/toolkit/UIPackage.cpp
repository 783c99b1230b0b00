/*
 * Keeps an ordered list of packages per world and searches it from the front. Each static method
 * starts from the current world's registry; without a world, lookups give null or an empty list.
 * Packages are told apart by full asset path, while lookup by name sees only the last part of it,
 * so the first one added wins when two names are equal. Removal takes a package off the list
 * before destroying it.
 */
#include "engine/toolkit/UIPackage.h"

#include <algorithm>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
struct Registry {
  std::vector<Ref<UIPackage>> packages;  // in the order added
};

// Callers must test the result, which is null when no world is current.
Registry* CurrentPackageRegistry() {
  World* w = World::Current();
  return w ? &w->Service<Registry>() : nullptr;
}

// Without a slash the whole path is the name. A path ending in a slash, such as "UI/", gives an
// empty name, which AddPackage refuses.
std::string NameOf(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
}  // namespace

UIPackage::UIPackage(std::string assetPath) : Object(NameOf(assetPath)), assetPath_(std::move(assetPath)) {}

UIPackage* UIPackage::AddPackage(std::string_view assetPath) {
  Registry* registry = CurrentPackageRegistry();
  if (assetPath.empty() || NameOf(assetPath).empty() || !registry) {
    Debug::LogError(Format("UIPackage.AddPackage: no package can be added for '{0}'", assetPath));
    return nullptr;
  }
  // Adding the same path twice returns the first package. The comparison is exact, so "A/Login"
  // and "B/Login" become two packages that share the name "Login".
  for (auto& p : registry->packages)
    if (p->assetPath() == assetPath) return p.raw();
  registry->packages.push_back(MakeRef<UIPackage>(std::string(assetPath)));
  return registry->packages.back().raw();
}

void UIPackage::RemovePackage(std::string_view nameOrPath) {
  Registry* registry = CurrentPackageRegistry();
  auto matches = [&](const Ref<UIPackage>& p) { return p->name() == nameOrPath || p->assetPath() == nameOrPath; };
  auto it = registry ? std::find_if(registry->packages.begin(), registry->packages.end(), matches)
                     : std::vector<Ref<UIPackage>>::iterator();
  if (!registry || it == registry->packages.end()) {
    Debug::LogError(Format("UIPackage.RemovePackage: no package '{0}'", nameOrPath));
    return;
  }
  // Erasing drops the registry's own Ref, so this one keeps the object in memory until it has been
  // destroyed.
  Ref<UIPackage> removed = *it;
  registry->packages.erase(it);
  Object::DestroyImmediate(removed.raw());
}

void UIPackage::RemoveAllPackages() {
  Registry* registry = CurrentPackageRegistry();
  if (!registry) return;
  // The list is emptied before the first destroy, so code that looks up packages meanwhile finds
  // none that are about to go.
  auto removed = std::move(registry->packages);
  registry->packages.clear();
  for (auto& p : removed) Object::DestroyImmediate(p.raw());
}

UIPackage* UIPackage::GetByName(std::string_view name) {
  Registry* registry = CurrentPackageRegistry();
  if (!registry) return nullptr;
  for (auto& p : registry->packages)
    if (p->name() == name) return p.raw();
  return nullptr;
}

std::vector<UIPackage*> UIPackage::GetPackages() {
  std::vector<UIPackage*> out;
  if (Registry* registry = CurrentPackageRegistry())
    for (auto& p : registry->packages) out.push_back(p.raw());
  return out;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UIPackage>("engine", "UIPackage")
      .Base<Object>()
      .Property("assetPath", &UIPackage::assetPath)
      .StaticMethod("AddPackage", [](const std::string& assetPath) { return UIPackage::AddPackage(assetPath); },
                    {"assetPath"})
      .StaticMethod("RemovePackage", [](const std::string& name) { UIPackage::RemovePackage(name); },
                    {"packageIdOrName"})
      .StaticMethod("RemoveAllPackages", &UIPackage::RemoveAllPackages)
      .StaticMethod("GetByName", [](const std::string& name) { return UIPackage::GetByName(name); }, {"name"})
      .StaticMethod("GetPackages", &UIPackage::GetPackages);
}
