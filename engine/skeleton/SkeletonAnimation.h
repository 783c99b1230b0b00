#pragma once
// SkeletonAnimation: the skeletal-animation component on a character. What
// controllers rely on is small: the name of the animation playing on a track,
// and starting an animation by name on a track with a loop flag.
//
// A component with no skeleton data still keeps the names it is given, so a
// controller can be driven and checked without any art.
//
// With data (skeletonDataAsset, then Initialize, which Awake calls when the
// asset is already set) it owns a Skeleton and an AnimationState. Every
// Update advances the state by the frame time (times timeScale), poses the
// skeleton and computes its bones; every LateUpdate turns the pose into one
// mesh on the object's MeshFilter, drawn by its MeshRenderer (both added if
// missing): the slots' attachments in slot order, tinted by skeleton, slot
// and attachment colours, one sub-mesh per run of attachments that share a
// material (the page material of their region), so a skin drawing from one
// atlas is a single draw.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/scene/Behaviour.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonDataAsset.h"

namespace engine {

class MeshFilter;
class MeshRenderer;

class SkeletonAnimation : public Behaviour {
 public:
  // The animation playing on `track`; empty when none.
  std::string CurrentAnimationName(int track = 0) const;
  // Starts `name` on `track`, repeating when `loop`. False (and nothing
  // changes) when the skeleton has data and no animation of that name.
  bool SetAnimation(int track, const std::string& name, bool loop);
  bool CurrentLoop(int track = 0) const;

  Ref<SkeletonDataAsset> skeletonDataAsset;
  // Skin worn after Initialize (empty: the default skin alone).
  std::string initialSkinName;
  // Started on track 0 by Initialize when not empty, repeating when `loop`.
  std::string AnimationName;
  bool loop = true;
  float timeScale = 1;

  // Reads the data and makes the skeleton (setup pose, initial skin and
  // animation). False, with one error line, if the data can't be read; the
  // component then keeps names only. `overwrite` rebuilds a valid one.
  bool Initialize(bool overwrite = false);
  bool valid() const { return skeleton_ != nullptr; }
  Skeleton* skeleton() const { return skeleton_.get(); }
  AnimationState* state() const { return state_.get(); }
  const std::shared_ptr<AnimationState>& stateRef() const { return state_; }

  // Poses the skeleton now: the state applied and the bones computed.
  void ApplyPose();
  // Builds this frame's mesh from the pose.
  void UpdateMesh();
  Mesh* mesh() const { return mesh_.get(); }

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  struct TrackEntryName {
    std::string name;
    bool loop = false;
  };
  std::map<int, TrackEntryName> tracks_;
  std::unique_ptr<Skeleton> skeleton_;
  std::shared_ptr<AnimationState> state_;
  Ref<Mesh> mesh_;
  MeshRenderer* renderer_ = nullptr;
  std::vector<Ref<Material>> materials_;
  // Scratch lists, kept to spare allocations.
  std::vector<float> world_;
  std::vector<Ref<Material>> frameMaterials_;
};

}  // namespace engine
