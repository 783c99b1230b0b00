/*
 * Keeps the layer names per world, as a service of the current World, and translates between
 * names, numbers and masks. SetLayerName refuses a name that another layer holds, so NameToLayer
 * can stop at its first match.
 */
#include "engine/physics2d/LayerMask.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

LayerMask::State& LayerMask::Current() {
  if (World* w = World::Current()) return w->Service<State>();
  // Shared by all calls made without a world; names set here do not carry over into one.
  static State detached;
  return detached;
}

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed layers store an empty name, so an empty lookup would otherwise find one of them, and
  // SetLayerName could not clear a second layer.
  if (name.empty()) return -1;
  const State& s = Current();
  for (int i = 0; i < kLayerCount; ++i)
    if (s.names[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < kLayerCount ? Current().names[layer] : std::string();
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  // Unsigned, so that layer 31 can be shifted into the top bit. In a fresh world "Default" and
  // "UI" give 1 | 32 = 33.
  unsigned mask = 0;
  for (const std::string& n : names)
    if (int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
  return static_cast<int>(mask);
}

unsigned LayerMask::namesVersion() { return Current().version; }

bool LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer < 0 || layer >= kLayerCount) {
    Debug::LogError(Format("LayerMask: there is no layer {0} (layers are 0 to 31)", layer));
    return false;
  }
  // Giving a layer the name it already has is allowed, and still raises the version.
  if (int other = NameToLayer(name); other >= 0 && other != layer) {
    Debug::LogError(Format("LayerMask: layer {0} is already named \"{1}\"", other, name));
    return false;
  }
  State& s = Current();
  s.names[layer] = name;
  ++s.version;
  return true;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LayerMask>("engine", "LayerMask")
      .Static()
      .Method("NameToLayer", &LayerMask::NameToLayer, {"layerName"})
      .Method("LayerToName", &LayerMask::LayerToName, {"layer"})
      .Method("GetMask", &LayerMask::GetMask, {"layerNames"})
      .Method("SetLayerName", &LayerMask::SetLayerName, {"layer", "name"});
}
