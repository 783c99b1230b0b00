/*
 * Finds which graphics of a canvas lie under a screen point. Raycast brings the root canvas up to
 * date, walks its graphics from last drawn to first, and puts each through cheap tests before
 * Graphic::Raycast runs the filters. The hits are gathered locally and then appended to the
 * caller's list. The two priority methods give values for ranking this raycaster against others.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <climits>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
  Canvas* c = canvas();
  // A missing canvas and a render order of INT_MIN give the same lowest priority; otherwise the
  // root's sorting order is used, even when this canvas is nested.
  if (!c || c->renderOrder() == INT_MIN) return INT_MIN;
  return c->rootCanvas()->sortingOrder();
}

int GraphicRaycaster::renderOrderPriority() const {
  Canvas* c = canvas();
  return c ? c->renderOrder() : INT_MIN;
}

void GraphicRaycaster::Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) {
  Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled()) return;
  Camera* cam = eventCamera();
  Canvas* root = c->rootCanvas();
  // Both calls come before the list is read, because the depths tested and reported below are
  // those of the last collection.
  root->Refresh();
  root->CollectGraphics();
  // Copies: the filters run code that may change the tree.
  std::vector<Ref<Graphic>> graphics(root->graphics().begin(), root->graphics().end());
  std::vector<RaycastResult> hits;
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = it->get();
    // A negative depth means that no collection has placed the graphic in the draw order.
    if (!g || !g->raycastTarget() || g->depth() < 0) continue;
    // Only the graphics of this raycaster's canvas (a nested canvas's own raycaster takes its own).
    if (g->canvas() != c && c != root) continue;
    if (!RectTransformUtility::RectangleContainsScreenPoint(g->rectTransform(), screenPosition, cam)) continue;
    if (ignoreReversedGraphics_ && cam && g->transform()) {
      const Vector3 forward = g->transform()->rotation() * Vector3::forward();
      const Vector3 camForward = cam->transform()->rotation() * Vector3::forward();
      // Keeps graphics whose forward axis points the same way as the camera's. Facing away gives a
      // negative product and edge-on gives 0, and both are dropped. Without a camera the test is
      // not made.
      if (Vector3::Dot(forward, camForward) <= 0) continue;
    }
    if (!g->Raycast(screenPosition, cam)) continue;
    RaycastResult r;
    r.gameObject = g->gameObject();
    r.module = this;
    r.depth = g->depth();
    r.sortingLayer = root->sortingLayerID();
    r.sortingOrder = root->sortingOrder();
    r.screenPosition = screenPosition;
    if (g->transform()) {
      // This is the position of the graphic's transform, not the point that was hit, and the
      // distance is measured to it. With no camera the distance is 0.
      r.worldPosition = g->transform()->position();
      r.distance = cam && cam->transform() ? (r.worldPosition - cam->transform()->position()).magnitude() : 0;
    }
    hits.push_back(r);
  }
  // Appended at the end, so results already in the list stay in front.
  results.insert(results.end(), hits.begin(), hits.end());
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GraphicRaycaster>("engine", "GraphicRaycaster")
      .Base<BaseRaycaster>()
      .Property("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics,
                &GraphicRaycaster::set_ignoreReversedGraphics)
      .Property("eventCamera", &GraphicRaycaster::eventCamera);
}
