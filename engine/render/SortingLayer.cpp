/*
 * Maps sorting layer names to ids and back over a per-world list in which a layer's index is its
 * id. Define appends to the list and nothing removes from it, so an id stays valid for as long as
 * the list lives. IsValid is the range check the other id lookups rely on.
 */
#include "engine/render/SortingLayer.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// Ids are the order of definition, so id and value coincide today; they are
// kept apart in the interface so layers can be reordered later.
struct SortingLayerList {
  // Starting with this entry gives "Default" id 0, the value used as fallback for unknown layers.
  std::vector<std::string> names{"Default"};
};
SortingLayerList* CurrentLayers() {
  World* w = World::Current();
  return w ? &w->Service<SortingLayerList>() : nullptr;
}
}  // namespace

int SortingLayer::Define(const std::string& name) {
  SortingLayerList* list = CurrentLayers();
  if (!list) return 0;
  // A name already listed returns its old id, so names stay unique.
  if (int id = NameToID(name); id >= 0) return id;
  list->names.push_back(name);
  // The new last index: the first layer defined after "Default" makes the size 2 and gets id 1.
  return static_cast<int>(list->names.size()) - 1;
}

int SortingLayer::NameToID(std::string_view name) {
  SortingLayerList* list = CurrentLayers();
  // "Default" resolves even without a world, although IsValid(0) is false then.
  if (!list) return name == "Default" ? 0 : -1;
  auto it = std::find(list->names.begin(), list->names.end(), name);
  return it == list->names.end() ? -1 : static_cast<int>(it - list->names.begin());
}

// IsValid is true only when a list exists, so CurrentLayers() can be dereferenced here.
std::string SortingLayer::IDToName(int id) { return IsValid(id) ? CurrentLayers()->names[static_cast<size_t>(id)] : ""; }

bool SortingLayer::IsValid(int id) {
  SortingLayerList* list = CurrentLayers();
  return list && id >= 0 && static_cast<size_t>(id) < list->names.size();
}

int SortingLayer::GetLayerValueFromID(int id) { return IsValid(id) ? id : 0; }

// An unknown name becomes -1 and then 0, the same value as "Default".
int SortingLayer::GetLayerValueFromName(std::string_view name) { return GetLayerValueFromID(NameToID(name)); }

std::vector<std::string> SortingLayer::layerNames() {
  SortingLayerList* list = CurrentLayers();
  return list ? list->names : std::vector<std::string>{"Default"};
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SortingLayer>("engine", "SortingLayer")
      .Static()
      .StaticMethod("NameToID", [](const std::string& name) { return SortingLayer::NameToID(name); }, {"name"})
      .StaticMethod("IDToName", &SortingLayer::IDToName, {"id"})
      .StaticMethod("IsValid", &SortingLayer::IsValid, {"id"})
      .StaticMethod("GetLayerValueFromID", &SortingLayer::GetLayerValueFromID, {"id"})
      .StaticMethod("GetLayerValueFromName",
                    [](const std::string& name) { return SortingLayer::GetLayerValueFromName(name); }, {"name"})
      .StaticProperty("layerNames", &SortingLayer::layerNames);
}
