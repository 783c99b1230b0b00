/*
 * Gives a filter a private mesh on the first read of `mesh`, and returns that same one until a
 * mesh is assigned again.
 */
#include "engine/render/MeshFilter.h"

#include "engine/reflect/ClassBuilder.h"

namespace engine {

Mesh* MeshFilter::mesh() {
  if (!ownsMesh_) {
    Ref<Mesh> own = MakeRef<Mesh>(mesh_ ? mesh_->name() + " Instance" : std::string("Mesh"));
    if (const Mesh* source = mesh_.get()) {
      own->set_vertices(source->vertices());
      own->set_colors(source->colors());
      own->set_uv(source->uv());
      own->set_triangles(source->triangles());
    }
    // `source` is borrowed from mesh_, so the copy is filled before this assignment lets go of it.
    mesh_ = own;
    ownsMesh_ = true;
  }
  return mesh_.get();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MeshFilter>("engine", "MeshFilter")
      .Base<Component>()
      .Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::set_sharedMesh)
      .Property("mesh", &MeshFilter::mesh, &MeshFilter::set_mesh);
}
