#pragma once
// Graphics: drawing without a renderer component. DrawMesh draws a mesh for
// the current frame only, in every camera whose culling mask includes
// `layer`, as a mesh renderer with that placement and material would.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Graphics {
 public:
  static void DrawMesh(Mesh* mesh, Vector3 position, Quaternion rotation, Material* material, int layer,
                       Vector3 scale = Vector3::one());
};

}  // namespace engine
