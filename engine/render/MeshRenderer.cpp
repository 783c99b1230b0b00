#include "engine/render/MeshRenderer.h"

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
  for (int i = 0; i < 8; ++i)
    out.Encapsulate(t->TransformPoint({(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z}));
  return out;
}

void MeshRenderer::Collect(RenderPass& pass) {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
  if (!mesh) return;
  const Transform* t = transform();
  pass.SubmitMesh(*mesh, t->position(), t->rotation(), t->lossyScale(), drawMaterial(), sorting());
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MeshRenderer>("engine", "MeshRenderer").Base<Renderer>();
}
