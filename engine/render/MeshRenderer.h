#pragma once
// MeshRenderer: draws the mesh of the MeshFilter on its object, placed by the
// object's transform, with its material: the mesh's colours times the
// material's "_Color", its uvs on the material's main texture (none: the
// colours alone; a damaged or destroyed one: the error sign).
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
 public:
  Bounds bounds() const override;
  void Collect(RenderPass& pass) override;
};

}  // namespace engine
