#pragma once
// Renderer: the base of components that draw their object (SpriteRenderer,
// MeshRenderer). It holds what every renderer has: the sorting layer and
// order, the material, and whether it draws at all (enabled, on an active
// object whose layer the camera's culling mask includes).
//
// `material` (for scripts) gives the renderer a copy of its shared material
// the first time it is read, so changing it changes this renderer alone;
// `sharedMaterial` is the material as assigned (none: the world's default).
//
// While enabled and active a renderer is listed with its world's
// RenderSystem, which hands it each camera pass (Collect).
#include <string>

#include "engine/core/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBatch.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class RenderPass;

class Renderer : public Behaviour {
 public:
  int sortingLayerID() const { return sorting_.layerID; }
  void set_sortingLayerID(int id);
  std::string sortingLayerName() const;
  // An unknown name leaves the renderer on "Default" with one error line.
  void set_sortingLayerName(const std::string& name);
  int sortingOrder() const { return sorting_.order; }
  void set_sortingOrder(int order) { sorting_.order = order; }
  SortingKey sorting() const { return sorting_; }

  Material* sharedMaterial() const { return material_.get(); }
  void set_sharedMaterial(Material* m) {
    material_ = Ref<Material>(m);
    ownsMaterial_ = false;
  }
  Material* material();
  void set_material(Material* m) { set_sharedMaterial(m); }
  // The material drawn with: the shared one, or the world's default.
  Material* drawMaterial() const;

  // World-space bounds of what the renderer draws.
  virtual Bounds bounds() const = 0;
  // Adds what the renderer draws to a camera pass.
  virtual void Collect(RenderPass& pass) = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  SortingKey sorting_;
  Ref<Material> material_;
  bool ownsMaterial_ = false;
};

}  // namespace engine
