#pragma once
// ToolkitStage: puts the toolkit on the screen and under the pointer.
//
// Drawing: a render-system submitter draws GRoot's children in the overlay
// pass (over every camera), in child order.
//
// Clicks: the stage's scene object (kept across scene loads) carries a
// raycaster that reports the stage when a visible, touchable toolkit object
// lies under the pointer; toolkit objects sort over every other raycaster's
// results (the toolkit draws over the cameras). The topmost such object, the
// last drawn, is the one pressed; a release on that same object is its
// click (onClick). Without an event system in the world the stage adds one,
// so clicks reach it.
//
// Made by GRoot::inst() with the root; one per world, main thread only.
#include <climits>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class GObject;
class GRoot;
class World;

class ToolkitRaycaster : public BaseRaycaster {
 public:
  void Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) override;
  int sortOrderPriority() const override { return INT_MAX; }
  int renderOrderPriority() const override { return INT_MAX; }
};

class ToolkitStage : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  // Sets up drawing and clicks for `root` in `world`.
  static void Attach(World& world, GRoot* root);

  // The topmost visible, touchable toolkit object at a screen point (pixels
  // from the bottom-left corner), or null.
  static GObject* HitAt(Vector2 screenPosition);
  // The stage of the current world; null while the toolkit has no root.
  static ToolkitStage* current();
  // The toolkit object under a touch that is down, else null.
  GObject* touchTarget() const { return pressed_.get(); }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;

 private:
  void Release();
  Ref<GObject> pressed_;
};

}  // namespace engine
