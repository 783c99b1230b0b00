#pragma once
// CanvasGroup: alpha and input switches for a UI subtree (`engine.CanvasGroup`
// for scripts). Graphics below it are drawn with their alpha times the
// product of the enabled groups above them (up to a group that ignores its
// parent groups); a group that does not block raycasts hides its subtree
// from the graphic raycaster; `interactable` false makes the controls below
// refuse input (Selectable::IsInteractable).
#include "engine/scene/Behaviour.h"

namespace engine {

class CanvasGroup : public Behaviour {
 public:
  float alpha() const { return alpha_; }
  void set_alpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
  bool interactable() const { return interactable_; }
  void set_interactable(bool v) { interactable_ = v; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void set_blocksRaycasts(bool v) { blocksRaycasts_ = v; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void set_ignoreParentGroups(bool v) { ignoreParentGroups_ = v; }

  // Whether the groups above and on `go` let its controls take input.
  static bool AllowsInteraction(const GameObject* go);

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

}  // namespace engine
