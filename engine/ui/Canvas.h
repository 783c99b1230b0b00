#pragma once
// Canvas: the root of a UI: it lays out its rectangle for the screen and
// draws the graphics below it (`engine.Canvas` for scripts).
//
// Render modes:
//  - ScreenSpaceOverlay: the canvas covers the screen; world units are
//    screen pixels (so a graphic's world position is its screen point); the
//    rectangle is the screen divided by scaleFactor, and the transform is
//    scaled by scaleFactor with its centre on the screen's centre. Drawn in
//    the screen overlay pass, over every camera, ordered by sortingOrder.
//  - ScreenSpaceCamera: the same rectangle, placed planeDistance in front of
//    worldCamera (facing it, as the camera's view is not rotated) and scaled
//    to fill its view; drawn by that camera. Without a camera it is drawn as
//    an overlay.
//  - WorldSpace: the rectangle is wherever its RectTransform puts it; drawn
//    by the cameras that see the canvas's layer.
// A canvas below another canvas is part of the outer one (only root
// canvases lay out and draw).
//
// Layout follows the window: every frame (LateUpdate, and before drawing) a
// root screen canvas whose screen size or scale factor changed resizes its
// rectangle, and the rectangles below it keep their anchored positions
// (RectTransform). Refresh() does it at once. Then (LateUpdate) the dirty
// graphics below a root canvas rebuild their meshes, drawn or not.
//
// Scale factor: a CanvasScaler on the canvas's object computes it; without
// one the canvas keeps the value set on it (1 by default).
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Graphic;
class RenderPass;

class Canvas : public Behaviour {
 public:
  enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

  RenderMode renderMode() const { return renderMode_; }
  void set_renderMode(RenderMode m);
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float f);
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void set_referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v > 0 ? v : 100; }
  int sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int v) { sortingOrder_ = v; }
  int sortingLayerID() const { return sortingLayerID_; }
  void set_sortingLayerID(int v) { sortingLayerID_ = v; }
  Camera* worldCamera() const { return worldCamera_.get(); }
  void set_worldCamera(Camera* c) { worldCamera_ = c; }
  float planeDistance() const { return planeDistance_; }
  void set_planeDistance(float d) { planeDistance_ = d; }
  bool pixelPerfect() const { return pixelPerfect_; }
  void set_pixelPerfect(bool v) { pixelPerfect_ = v; }

  bool isRootCanvas() const;
  // The outermost active canvas above (or this one).
  Canvas* rootCanvas() const;
  // The camera a screen point is seen through: none for an overlay.
  Camera* eventCamera() const;
  // Draw order among canvases: overlays above cameras, and of two overlays
  // with one sorting order the one drawn later (enabled later) above.
  int renderOrder() const;

  // Lays out the rectangle for the current screen (root screen canvases).
  void Refresh();
  // Refresh every canvas of the current world and rebuild its dirty graphics.
  static void ForceUpdateCanvases();

  // The graphics below the canvas in draw order, with their depths set; the
  // canvas-group alpha each is drawn with is in `alphas` (same order).
  void CollectGraphics();
  const std::vector<Graphic*>& graphics() const { return graphics_; }
  const std::vector<float>& graphicAlphas() const { return alphas_; }

 protected:
  void OnAttached() override;
  void OnEnable() override;
  void OnDisable() override;
  // The frame's layout and mesh rebuild, so raycasts and measurements see
  // current meshes even where nothing is drawn.
  void LateUpdate() override;

 private:
  void Draw(RenderPass& pass);
  // Refresh, collect, and rebuild the dirty graphics (root canvases).
  void RebuildGraphics();

  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  float scaleFactor_ = 1;
  float referencePixelsPerUnit_ = 100;
  int sortingOrder_ = 0;
  int sortingLayerID_ = 0;
  Ref<Camera> worldCamera_;
  float planeDistance_ = 100;
  bool pixelPerfect_ = false;
  int submitter_ = 0;
  int enableSerial_ = 0;
  Vector2 laidOutScreen_{-1, -1};
  float laidOutScale_ = -1;
  std::vector<Graphic*> graphics_;
  std::vector<float> alphas_;
};

}  // namespace engine
