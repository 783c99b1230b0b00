/*
 * Runs the list form of a mesh effect: it unpacks the mesh into a vertex list, lets the subclass
 * edit that, and builds the mesh again from the result.
 */
#include "engine/ui/BaseMeshEffect.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"

namespace engine {

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::ModifyMesh(VertexHelper& vh) {
  if (!IsActive()) return;
  std::vector<UIVertex> stream;
  vh.GetUIVertexStream(stream);
  ModifyMesh(stream);
  // Without this the edited triangles would be added to the old ones instead of replacing them.
  vh.Clear();
  vh.AddUIVertexTriangleStream(stream);
}

void BaseMeshEffect::ModifyMesh(std::vector<UIVertex>&) {}

void BaseMeshEffect::MarkGraphicDirty() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable() { MarkGraphicDirty(); }
// Needed here too: the next rebuild finds the effect inactive and leaves the mesh unmodified.
void BaseMeshEffect::OnDisable() { MarkGraphicDirty(); }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BaseMeshEffect>("engine", "BaseMeshEffect")
      .Base<Behaviour>()
      .Property("graphic", &BaseMeshEffect::graphic)
      .Method("IsActive", &BaseMeshEffect::IsActive)
      .Method("ModifyMesh", [](BaseMeshEffect& e, VertexHelper* vh) {
                if (vh) e.ModifyMesh(*vh);
              },
              {"vh"});
}
