#pragma once
// MeshFilter: holds the mesh a MeshRenderer on the same object draws.
// `mesh` (for scripts) gives the filter its own copy of a shared mesh the
// first time it is read, so editing it leaves other filters alone;
// `sharedMesh` is the mesh as assigned.
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshFilter : public Component {
 public:
  Mesh* sharedMesh() const { return mesh_.get(); }
  void set_sharedMesh(Mesh* m) {
    mesh_ = Ref<Mesh>(m);
    ownsMesh_ = false;
  }
  // Made empty if there is none.
  Mesh* mesh();
  void set_mesh(Mesh* m) { set_sharedMesh(m); }

 private:
  Ref<Mesh> mesh_;
  bool ownsMesh_ = false;
};

}  // namespace engine
