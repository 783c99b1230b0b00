/*
 * Finds the mesh through the MeshFilter on the same object at each call, keeping no pointer to it.
 * bounds() boxes the mesh in world space, and Collect hands it to the pass, once as a whole or
 * once per sub-mesh.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

Bounds MeshRenderer::bounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
  const Transform* t = transform();
  if (!mesh || mesh->vertexCount() == 0) return Bounds(t->position(), {});
  const Bounds local = mesh->bounds();
  const Vector3 mn = local.min(), mx = local.max();
  Bounds out(t->TransformPoint(mn), {});
  // Rotation can make any corner the outermost, so all eight are taken: the bits of i pick max or
  // min per axis, and i = 5 gives max x, min y, max z.
  for (int i = 0; i < 8; ++i)
    out.Encapsulate(t->TransformPoint({(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z}));
  return out;
}

void MeshRenderer::Collect(RenderPass& pass) {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
  if (!mesh) return;
  const Transform* t = transform();
  const int parts = mesh->subMeshCount();
  if (parts <= 1 || materials_.empty()) {
    pass.SubmitMesh(*mesh, t->position(), t->rotation(), t->lossyScale(), drawMaterial(), sorting());
    return;
  }
  for (int i = 0; i < parts; ++i) {
    // With 2 materials and 4 sub-meshes the indices run 0, 1, 1, 1; an empty entry falls back to
    // drawMaterial().
    Material* m = materials_[std::min(static_cast<size_t>(i), materials_.size() - 1)].get();
    pass.SubmitMesh(*mesh, t->position(), t->rotation(), t->lossyScale(), m ? m : drawMaterial(), sorting(), i);
  }
}

void MeshRenderer::set_sharedMaterials(std::vector<Ref<Material>> materials) {
  materials_ = std::move(materials);
  set_sharedMaterial(materials_.empty() ? nullptr : materials_.front().get());
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MeshRenderer>("engine", "MeshRenderer").Base<Renderer>();
}
