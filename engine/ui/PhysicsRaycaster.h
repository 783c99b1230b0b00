#pragma once
// PhysicsRaycaster: lets pointers hit 3D colliders seen through the camera on
// its own object (`engine.PhysicsRaycaster` for scripts). A ray from the
// camera through the screen point meets the enabled colliders of active
// objects whose layer is in `eventMask`, up to the camera's far plane; the
// nearest is topmost. Without a camera on its object it finds nothing.
#include "engine/ui/BaseRaycaster.h"

namespace engine {

class PhysicsRaycaster : public BaseRaycaster {
 public:
  void Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) override;
  Camera* eventCamera() const override;
  // The camera's depth in the scene decides between raycasters of different
  // cameras; the engine's cameras have none, so all share one rank.
  int sortOrderPriority() const override { return 0; }
  int renderOrderPriority() const override { return 0; }

  int eventMask() const { return eventMask_; }
  void set_eventMask(int mask) { eventMask_ = mask; }

 private:
  int eventMask_ = ~0;
};

}  // namespace engine
