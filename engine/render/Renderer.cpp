/*
 * Keeps a renderer's sorting layer valid, picks the material it draws with and lists it with its
 * world's RenderSystem while it is enabled. Both layer setters end in sorting_.layerID, the value
 * the sorting key carries, and fall back to 0 for an unknown layer.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingLayer.h"
#include "engine/scene/GameObject.h"

namespace engine {

void Renderer::set_sortingLayerID(int id) {
  if (!SortingLayer::IsValid(id)) {
    Debug::LogError(Format("Renderer {0}: there is no sorting layer {1}", name(), id));
    id = 0;
  }
  sorting_.layerID = id;
}

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(sorting_.layerID); }

void Renderer::set_sortingLayerName(const std::string& layerName) {
  const int id = SortingLayer::NameToID(layerName);
  if (id < 0) {
    Debug::LogError(Format("Renderer {0}: there is no sorting layer \"{1}\"", name(), layerName));
    sorting_.layerID = 0;
    return;
  }
  sorting_.layerID = id;
}

Material* Renderer::material() {
  // Only the first read copies; later reads return the same copy until set_sharedMaterial() clears
  // the flag.
  if (!ownsMaterial_) {
    // With nothing assigned this is the default material, so the copy keeps script changes off the
    // shared default.
    Material* source = drawMaterial();
    if (!source) return nullptr;
    // The copy replaces material_, so sharedMaterial() returns it too from here on.
    material_ = Material::Copy(*source);
    material_->set_name(source->name() + " (Instance)");
    ownsMaterial_ = true;
  }
  return material_.get();
}

Material* Renderer::drawMaterial() const {
  if (Material* m = material_.get()) return m;
  return Material::Default();
}

void Renderer::OnEnable() {
  // Passes the object's own world, because a null argument would select the current one.
  if (RenderSystem* rs = RenderSystem::Of(gameObject()->world())) rs->AddRenderer(this);
}

void Renderer::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Of(gameObject()->world())) rs->RemoveRenderer(this);
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Renderer>("engine", "Renderer")
      .Base<Behaviour>()
      .Property("sortingLayerID", &Renderer::sortingLayerID, &Renderer::set_sortingLayerID)
      .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::set_sortingLayerName)
      .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder)
      .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial)
      .Property("material", &Renderer::material, &Renderer::set_material)
      .Property("bounds", &Renderer::bounds);
}
