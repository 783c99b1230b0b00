/*
 * Plays named animations on a skeleton and turns the pose into a drawable mesh. Initialize builds
 * the skeleton, state and mesh; from then on Update advances and poses, and LateUpdate builds the
 * mesh from the bones' world transforms. Code that moves a bone between the two must recompute the
 * world transforms itself for the mesh to show it. Until a state exists, tracks are just names and
 * loop flags in tracks_.
 */
#include "engine/skeleton/SkeletonAnimation.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace engine {

std::string SkeletonAnimation::CurrentAnimationName(int track) const {
  // Once there is a state it alone answers, and tracks_ is no longer read.
  if (state_) {
    const TrackEntry* e = state_->GetCurrent(track);
    return e && e->animation ? e->animation->name : std::string();
  }
  auto it = tracks_.find(track);
  return it == tracks_.end() ? std::string() : it->second.name;
}

bool SkeletonAnimation::CurrentLoop(int track) const {
  if (state_) {
    const TrackEntry* e = state_->GetCurrent(track);
    return e && e->loop;
  }
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.loop;
}

bool SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
  if (state_) {
    std::string error;
    if (!state_->SetAnimation(track, name, loop, error)) {
      Debug::LogError(error);
      return false;
    }
    return true;
  }
  // With no data to check against, any name is accepted and replaces the track's earlier one.
  tracks_[track] = TrackEntryName{name, loop};
  return true;
}

bool SkeletonAnimation::Initialize(bool overwrite) {
  if (valid() && !overwrite) return true;
  SkeletonData* data = skeletonDataAsset ? skeletonDataAsset->GetSkeletonData() : nullptr;
  if (!data) {
    if (!skeletonDataAsset) Debug::LogError(Format("SkeletonAnimation {0}: no skeleton data asset", name()));
    // Returning before anything is replaced means a failed overwrite leaves the previous skeleton
    // and state working.
    return false;
  }
  // Both are built on the same data, so the bone and slot indices in its timelines fit this
  // skeleton. On a rebuild, holders of the old shared state keep an object that no longer drives
  // this component.
  skeleton_ = std::make_unique<Skeleton>(Ref<SkeletonData>(data));
  state_ = std::make_shared<AnimationState>(Ref<SkeletonData>(data));
  state_->defaultMix = skeletonDataAsset->defaultMix;
  if (!initialSkinName.empty()) {
    std::string error;
    // A missing skin is only logged; setup goes on with the default skin alone.
    if (!skeleton_->SetSkin(initialSkinName, error)) Debug::LogError(error);
  }
  skeleton_->SetToSetupPose();
  // Has to follow the creation of state_, otherwise the name would merely be stored in tracks_. An
  // unknown name is logged and doesn't make Initialize fail.
  if (!AnimationName.empty()) SetAnimation(0, AnimationName, loop);
  GameObject* go = gameObject();
  MeshFilter* filter = go->GetComponent<MeshFilter>();
  if (!filter) filter = go->AddComponent<MeshFilter>();
  renderer_ = go->GetComponent<MeshRenderer>();
  if (!renderer_) renderer_ = go->AddComponent<MeshRenderer>();
  mesh_ = MakeRef<Mesh>(go->name() + " skeleton");
  filter->set_sharedMesh(mesh_.get());
  // Forgets the list last given to a renderer, so the UpdateMesh below hands over its materials
  // even if they equal those from before a rebuild.
  materials_.clear();
  ApplyPose();
  UpdateMesh();
  return true;
}

void SkeletonAnimation::ApplyPose() {
  if (!skeleton_) return;
  // The state writes local bone values, which the world transforms are then computed from; the
  // other order would draw the bones one pose late.
  state_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransform();
}

void SkeletonAnimation::Awake() {
  // Without an asset this stays silent, whereas Initialize would log an error for a component
  // meant to keep names only.
  if (skeletonDataAsset) Initialize();
}

void SkeletonAnimation::Update() {
  if (!skeleton_) return;
  // At timeScale 0.5 a 0.02 s frame advances the state by 0.01 s. The skeleton_ check covers
  // state_ too, as Initialize creates both together.
  state_->Update(Time::deltaTime() * timeScale);
  ApplyPose();
}

void SkeletonAnimation::LateUpdate() { UpdateMesh(); }

void SkeletonAnimation::UpdateMesh() {
  if (!skeleton_ || !mesh_) return;
  std::vector<Vector3> vertices;
  std::vector<Color> colors;
  std::vector<Vector2> uvs;
  std::vector<int> triangles, starts;
  frameMaterials_.clear();
  const Color sc = skeleton_->color;
  for (const Slot& slot : skeleton_->slots()) {
    const Attachment* a = slot.attachment();
    if (!a || a->kind() == AttachmentKind::Other) continue;
    const Color c{sc.r * slot.color.r * a->color.r, sc.g * slot.color.g * a->color.g, sc.b * slot.color.b * a->color.b,
                  sc.a * slot.color.a * a->color.a};
    const auto& region = a->region();
    // An attachment without a region or page still gets geometry, in a run with a null material.
    Material* m = region && region->page ? region->page->material.get() : nullptr;
    // Only neighbours in slot order are merged, which keeps the drawing order. Four region
    // attachments with materials A, A, B, A give three runs starting at triangle indices 0, 12 and
    // 18, and A is listed twice.
    if (frameMaterials_.empty() || frameMaterials_.back().get() != m) {
      frameMaterials_.emplace_back(m);
      starts.push_back(static_cast<int>(triangles.size()));
    }
    // Triangle indices are local to each attachment, so they are moved past the vertices already
    // collected.
    const int base = static_cast<int>(vertices.size());
    if (a->kind() == AttachmentKind::Region) {
      const auto& r = static_cast<const RegionAttachment&>(*a);
      float w[8];
      r.ComputeWorldVertices(slot.bone(), w);
      for (int i = 0; i < 4; ++i) {
        vertices.push_back({w[i * 2], w[i * 2 + 1], 0});
        uvs.push_back({r.uvs()[i * 2], r.uvs()[i * 2 + 1]});
        colors.push_back(c);
      }
      // Bottom-left, top-left, top-right, bottom-right, cut along the
      // top-left to bottom-right diagonal: SDL's software renderer copies a
      // pair cut the other way as an upright rectangle when it lies upright
      // on the screen, which loses a quarter turn of the image in it.
      for (int i : {0, 1, 3, 1, 2, 3}) triangles.push_back(base + i);
    } else {
      const auto& mesh = static_cast<const MeshAttachment&>(*a);
      const int count = mesh.worldVerticesLength / 2;
      // The buffer must hold two floats per vertex before ComputeWorldVertices writes into it.
      world_.resize(static_cast<size_t>(mesh.worldVerticesLength));
      mesh.ComputeWorldVertices(slot, *skeleton_, world_.data());
      const auto& mu = mesh.uvs();
      for (int i = 0; i < count; ++i) {
        vertices.push_back({world_[i * 2], world_[i * 2 + 1], 0});
        // Vertices past the end of the uv list get (0, 0), so positions, colours and uvs keep
        // equal lengths.
        uvs.push_back(static_cast<size_t>(i * 2 + 1) < mu.size() ? Vector2{mu[i * 2], mu[i * 2 + 1]} : Vector2{});
        colors.push_back(c);
      }
      for (int t : mesh.triangles) triangles.push_back(base + t);
    }
  }
  mesh_->set_vertices(std::move(vertices));
  mesh_->set_colors(std::move(colors));
  mesh_->set_uv(std::move(uvs));
  if (starts.size() > 1)
    mesh_->SetSubMeshes(std::move(triangles), std::move(starts));
  else
    mesh_->set_triangles(std::move(triangles));
  // The renderer is touched only when the materials or their order change. Its raw pointer is
  // checked first, since the component can be destroyed separately.
  if (frameMaterials_ != materials_) {
    materials_ = frameMaterials_;
    if (renderer_ && !renderer_->IsDestroyed()) renderer_->set_sharedMaterials(materials_);
  }
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SkeletonAnimation>("engine", "SkeletonAnimation")
      .Base<Behaviour>()
      .Method("CurrentAnimationName", &SkeletonAnimation::CurrentAnimationName, {"track"})
      .Method("SetAnimation", &SkeletonAnimation::SetAnimation, {"track", "name", "loop"})
      .Method("CurrentLoop", &SkeletonAnimation::CurrentLoop, {"track"})
      .Field("skeletonDataAsset", &SkeletonAnimation::skeletonDataAsset)
      .Field("initialSkinName", &SkeletonAnimation::initialSkinName)
      .Field("AnimationName", &SkeletonAnimation::AnimationName)
      .Field("loop", &SkeletonAnimation::loop)
      .Field("timeScale", &SkeletonAnimation::timeScale)
      .Property("valid", &SkeletonAnimation::valid)
      .Property("state", [](const SkeletonAnimation& s) { return s.stateRef(); })
      .Method("Initialize", &SkeletonAnimation::Initialize, {Arg("overwrite", false)});
}
