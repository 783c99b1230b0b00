/*
 * Queues a mesh on the RenderSystem, from where cameras pick it up while drawing, filtered by
 * layer.
 */
#include "engine/render/Graphics.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void Graphics::DrawMesh(Mesh* mesh, Vector3 position, Quaternion rotation, Material* material, int layer,
                        Vector3 scale) {
  // A destroyed mesh can still be pointed to, so a null test alone is not enough.
  if (!mesh || mesh->IsDestroyed()) return;
  if (RenderSystem* rs = RenderSystem::Of())
    rs->QueueMesh({Ref<Mesh>(mesh), position, rotation, scale, Ref<Material>(material), layer});
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Graphics>("engine", "Graphics")
      .Static()
      .StaticMethod("DrawMesh",
                    [](Mesh* mesh, Vector3 position, Quaternion rotation, Material* material, int layer) {
                      // Scripts can't pass a scale, so the default of one applies.
                      Graphics::DrawMesh(mesh, position, rotation, material, layer);
                    },
                    {"mesh", "position", "rotation", "material", "layer"});
}
