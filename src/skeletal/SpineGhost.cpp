/*
 * Copies the object's current mesh and material on a timer and draws the copies itself until they
 * have faded. Play sets the remaining time and starts the Snapshots coroutine, which appends to
 * ghosts_; LateUpdate ages, draws and removes those entries. The copied mesh and material are
 * destroyed explicitly through DropGhost, on expiry and in OnDestroy, so a new way of removing an
 * entry has to go through it too.
 */
#include "src/skeletal/SpineGhost.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace {

using engine::Texture2D;

// Builds a separate mesh so the image keeps the pose it was taken in. A source without submesh
// starts gets the single start 0, which makes all its triangles one submesh.
engine::Ref<engine::Mesh> GhostMeshCopy(const engine::Mesh& source) {
  auto copy = engine::MakeRef<engine::Mesh>(source.name() + " ghost");
  copy->set_vertices(source.vertices());
  copy->set_colors(source.colors());
  copy->set_uv(source.uv());
  copy->SetSubMeshes(source.triangles(), source.subMeshStarts().empty() ? std::vector<int>{0} : source.subMeshStarts());
  return copy;
}

void DropGhost(GhostImange& g) {
  engine::Object::Destroy(g.mesh.get());
  engine::Object::Destroy(g.material.get());
}

}  // namespace

void SpineGhost::Play() {
  remaining_ = Duration;
  StartCoroutine(Snapshots());
}

void SpineGhost::Start() { Play(); }

engine::Routine SpineGhost::Snapshots() {
  while (remaining_ > 0) {
    TakeSnapshot();
    co_await engine::WaitForSeconds(Interval);
    remaining_ -= Interval;
  }
}

void SpineGhost::TakeSnapshot() {
  engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
  engine::MeshRenderer* renderer = GetComponent<engine::MeshRenderer>();
  const engine::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
  if (!mesh || !renderer) return;  // nothing drawn to copy
  auto g = std::make_shared<GhostImange>();
  g->mesh = GhostMeshCopy(*mesh);
  g->material = engine::Material::Copy(*renderer->drawMaterial());
  if (effShader) g->material->set_shader(effShader.get());
  const engine::Transform* t = transform();
  g->matrix = engine::Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
  g->duration = FadeoutTime;
  g->time = FadeoutTime;
  ghosts_.push_back(std::move(g));
}

void SpineGhost::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  const int layer = gameObject()->layer();
  bool expired = false;
  for (const auto& g : ghosts_) {
    // An image whose texture has been destroyed since (a skin repacked
    // into a new atlas) would draw as the error sign: it goes at once.
    if (const Texture2D* t = g->material->mainTexture().raw(); t && t->IsDestroyed()) {
      g->time = 0;
      expired = true;
      continue;
    }
    g->time -= dt;
    // With a duration of 1, alpha is 0.75 after a quarter second. A zero duration gives 0 instead
    // of a division by zero.
    if (g->material->HasProperty("_Color"))
      g->material->SetColor("_Color", {1, 1, 1, std::max(0.0f, g->duration > 0 ? g->time / g->duration : 0.0f)});
    engine::Quaternion rotation;
    engine::Vector3 scale;
    g->matrix.Decompose(rotation, scale);
    engine::Graphics::DrawMesh(g->mesh.get(), g->matrix.GetPosition(), rotation, g->material.get(), layer, scale);
    if (g->time <= 0) expired = true;
  }
  if (!expired) return;
  // Removal waits until the drawing loop is over, since erasing inside it would invalidate its
  // iterators. The predicate may also free resources because erase_if calls it once per element.
  std::erase_if(ghosts_, [](const std::shared_ptr<GhostImange>& g) {
    if (g->time > 0) return false;
    DropGhost(*g);
    return true;
  });
}

void SpineGhost::OnDestroy() {
  for (const auto& g : ghosts_) DropGhost(*g);
  ghosts_.clear();
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SpineGhost>("", "SpineGhost")
      .Base<Behaviour>()
      .Field("IncludeMeshFilter", &SpineGhost::IncludeMeshFilter)
      .Field("effShader", &SpineGhost::effShader)
      .Field("Duration", &SpineGhost::Duration)
      .Field("Interval", &SpineGhost::Interval)
      .Field("FadeoutTime", &SpineGhost::FadeoutTime)
      .Method("Play", &SpineGhost::Play);
}
