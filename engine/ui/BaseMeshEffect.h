#pragma once
// BaseMeshEffect: the base of components that rewrite the mesh of the
// graphic on their object after it is built (`engine.BaseMeshEffect` for
// scripts). A subclass overrides one of two forms:
//  - ModifyMesh(VertexHelper&): edits the mesh in place;
//  - ModifyMesh(std::vector<UIVertex>&): the list form; the default
//    ModifyMesh(VertexHelper&) hands it the mesh as a triangle stream (three
//    vertices per triangle) and rebuilds the mesh from what it leaves.
// Enabling, disabling or destroying the effect marks the graphic dirty.
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace engine {

class BaseMeshEffect : public Behaviour, public IMeshModifier {
 public:
  // The graphic on the same object; null if there is none.
  Graphic* graphic() const;
  bool IsActive() const { return isActiveAndEnabled(); }

  void ModifyMesh(VertexHelper& vh) override;
  virtual void ModifyMesh(std::vector<UIVertex>& stream);
  // Marks the graphic's mesh for rebuilding (after the effect's settings changed).
  void MarkGraphicDirty();

 protected:
  BaseMeshEffect() = default;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
