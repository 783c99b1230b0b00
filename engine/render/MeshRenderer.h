#pragma once
// MeshRenderer: draws the mesh of the MeshFilter on its object, placed by the
// object's transform, with its material: the mesh's colours times the
// material's "_Color", its uvs on the material's main texture (none: the
// colours alone; a damaged or destroyed one: the error sign).
//
// A mesh of several sub-meshes draws each with its own material of
// `sharedMaterials` (the last one for sub-meshes beyond the list; all with
// the material when the list is empty).
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
 public:
  Bounds bounds() const override;
  void Collect(RenderPass& pass) override;

  const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
  // Also makes the first one the shared material.
  void set_sharedMaterials(std::vector<Ref<Material>> materials);

 private:
  std::vector<Ref<Material>> materials_;
};

}  // namespace engine
