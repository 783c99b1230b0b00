#pragma once
// SpineGhost: a trail of fading afterimages behind a character drawn as a
// mesh. A run takes a snapshot of the object's mesh, placement and material
// every `Interval` seconds for `Duration` seconds; each afterimage is drawn
// every frame (after all updates) with a copy of the material switched to
// `effShader`, its "_Color" alpha falling from 1 to 0 over `FadeoutTime`,
// and is dropped once its time is up (drawn once more, fully transparent,
// in the frame it expires). Afterimages stay where the character was; one
// whose texture is destroyed meanwhile (the skin repacked into a new atlas)
// is dropped at once rather than drawn as the error sign.
//
// Play restarts a run (a run already going keeps going alongside, sharing
// the remaining time); the component plays once before its first frame.
#include <memory>
#include <vector>

#include "engine/render/Shader.h"
#include "engine/scene/Behaviour.h"
#include "src/skeletal/GhostImange.h"

class SpineGhost : public engine::Behaviour {
 public:
  bool IncludeMeshFilter = true;  // not read
  engine::Ref<engine::Shader> effShader;
  float Duration = 5;
  float Interval = 0.2f;
  float FadeoutTime = 1;

  void Play();
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  const std::vector<std::shared_ptr<GhostImange>>& ghosts() const { return ghosts_; }

 private:
  engine::Routine Snapshots();
  void TakeSnapshot();
  float remaining_ = 5;
  std::vector<std::shared_ptr<GhostImange>> ghosts_;
};
