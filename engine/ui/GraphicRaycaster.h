#pragma once
// GraphicRaycaster: lets pointers hit the graphics of the canvas on its
// object (`engine.GraphicRaycaster` for scripts). A graphic is hit when it is
// active and enabled, a raycast target, drawn by the canvas, and its
// Graphic::Raycast accepts the point; results are topmost (last drawn) first.
// Overlay canvases rank above every camera's results, by sortingOrder.
#include "engine/ui/BaseRaycaster.h"

namespace engine {

class Canvas;

class GraphicRaycaster : public BaseRaycaster {
 public:
  void Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) override;
  Camera* eventCamera() const override;
  int sortOrderPriority() const override;
  int renderOrderPriority() const override;

  bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
  void set_ignoreReversedGraphics(bool v) { ignoreReversedGraphics_ = v; }

 private:
  Canvas* canvas() const;
  bool ignoreReversedGraphics_ = true;
};

}  // namespace engine
