/*
 * Fits a root canvas to the screen or to its camera and draws the graphics below it in hierarchy
 * order. Enabling registers a submitter through which the render system calls Draw with a pass;
 * disabling removes it. Draw first rejects passes that don't suit the render mode, then refreshes
 * the layout, collects the graphics, and rebuilds and draws them one by one. LateUpdate and
 * ForceUpdateCanvases run the same steps without drawing. A nested canvas does none of this
 * itself: its graphics are reached by the walk from its root.
 */
#include "engine/ui/Canvas.h"

#include <climits>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// Depth-first, parents before children; inactive objects and what is below them are left out.
void CollectCanvasGraphics(Transform* t, float alpha, std::vector<Graphic*>& out, std::vector<float>& alphas) {
  GameObject* go = t ? t->gameObject() : nullptr;
  // The object's own flag is enough, because the walk comes down from the canvas and stops at an
  // inactive object.
  if (!go || !go->activeSelf() || go->IsDestroyed()) return;
  for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
    if (!g->isActiveAndEnabled()) continue;
    // Under a parent alpha of 0.5, a group with 0.4 gives 0.2, or 0.4 if it ignores parent groups.
    // The parameter is a copy, so siblings are not affected.
    alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
  }
  for (Graphic* g : go->GetComponents<Graphic>()) {
    if (!g->isActiveAndEnabled()) continue;
    // The depth is the index in the list: the first graphic gets 0, and a later one, drawn over
    // it, a higher number.
    g->set_depth(static_cast<int>(out.size()));
    out.push_back(g);
    alphas.push_back(alpha);
  }
  for (const auto& child : t->children()) CollectCanvasGraphics(child.raw(), alpha, out, alphas);
}

}  // namespace

void Canvas::OnAttached() {
  Behaviour::OnAttached();
  RectTransform::Ensure(gameObject());
}

void Canvas::set_renderMode(RenderMode m) {
  renderMode_ = m;
  // set_scaleFactor accepts only positive values, so -1 matches none of them and the next Refresh
  // in a screen mode lays out again.
  laidOutScale_ = -1;
}

void Canvas::set_scaleFactor(float f) {
  // Written as a negated test so that NaN is refused too. Refresh divides by the factor, so zero
  // must not get in.
  if (!(f > 0) || !std::isfinite(f)) return;
  scaleFactor_ = f;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  Transform* t = transform();
  // The walk goes on to the top, so the highest active canvas wins; disabled ones in between are
  // passed over.
  for (Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
    if (GameObject* go = p->gameObject())
      if (auto* c = go->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
  return const_cast<Canvas*>(root);
}

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  // Null stands for the screen itself. A camera-mode canvas without a camera also returns null,
  // which matches Draw treating it as an overlay.
  if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (root->renderMode_ == RenderMode::ScreenSpaceCamera) return root->worldCamera();
  return root->worldCamera() ? root->worldCamera() : Camera::main();
}

int Canvas::renderOrder() const {
  const Canvas* root = rootCanvas();
  const bool overlay = root->renderMode_ == RenderMode::ScreenSpaceOverlay ||
                       (root->renderMode_ == RenderMode::ScreenSpaceCamera && !root->worldCamera());
  // Submitters draw in the order they were added, that is the order canvases were enabled.
  return overlay ? (1 << 30) + root->enableSerial_ : INT_MIN;
}

void Canvas::OnEnable() {
  static int serial = 0;
  // The mask keeps the serial within 30 bits, so the sum in renderOrder fits a 32-bit int:
  // 1073741824 + 1073741823 = 2147483647. After that the serial starts again at 0.
  enableSerial_ = serial = (serial + 1) & 0x3FFFFFFF;
  laidOutScale_ = -1;
  Refresh();
  World* w = gameObject() ? gameObject()->world() : nullptr;
  RenderSystem* rs = RenderSystem::Of(w);
  // The callback holds a bare pointer to this canvas, so OnDisable has to remove it before the
  // canvas goes away.
  if (rs && !submitter_) submitter_ = rs->AddSubmitter([this](RenderPass& pass) { Draw(pass); });
}

void Canvas::OnDisable() {
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (RenderSystem* rs = RenderSystem::Of(w); rs && submitter_) rs->RemoveSubmitter(submitter_);
  submitter_ = 0;
}

void Canvas::Refresh() {
  if (!isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
  RectTransform* rt = RectTransform::Ensure(gameObject());
  Transform* t = transform();
  if (!rt || !t) return;
  const ScreenState& screen = Screen::StateOf(gameObject()->world());
  const Vector2 size{static_cast<float>(screen.width), static_cast<float>(screen.height)};
  // Asked before the comparison below, so that a new factor from the scaler triggers a layout.
  if (auto* scaler = gameObject()->GetComponent<CanvasScaler>(); scaler && scaler->enabled())
    set_scaleFactor(scaler->ComputeScaleFactor(size));
  Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
  // With a camera the layout is redone each time, because the camera's position or view can change
  // while the screen size and factor stay the same.
  if (size == laidOutScreen_ && scaleFactor_ == laidOutScale_ && !cam) return;
  laidOutScreen_ = size;
  laidOutScale_ = scaleFactor_;
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0.5f, 0.5f});
  // On a 1920 by 1080 screen with factor 2 the rect is 960 by 540; the local scale of 2 set below
  // makes it cover the screen again.
  rt->set_sizeDelta(size / scaleFactor_);
  if (cam) {
    // Fill the camera's view at planeDistance: one canvas unit is one screen pixel there.
    const float d = planeDistance_;
    // Degrees times pi / 360 is half the angle in radians. A field of view of 60 at distance 100
    // gives 2 * 100 * tan(30 degrees), about 115.5; an orthographic size of 5 gives 10 at any
    // distance.
    const float viewHeight = cam->orthographic() ? 2 * cam->orthographicSize()
                                                 : 2 * d * std::tan(cam->fieldOfView() * 3.14159265f / 360.0f);
    // With a view height of 10, a 1000 pixel high screen and factor 2, a unit is 0.02, and the 500
    // units of canvas height span exactly 10.
    const float unit = viewHeight / size.y * scaleFactor_;
    const Vector3 c = cam->transform() ? cam->transform()->position() : Vector3{};
    t->set_position({c.x, c.y, c.z + d});
    t->set_localScale({unit, unit, unit});
  } else {
    t->set_position({size.x / 2, size.y / 2, 0});
    t->set_localScale({scaleFactor_, scaleFactor_, 1});
  }
  rt->ForceUpdateRectTransforms();
}

void Canvas::LateUpdate() {
  if (!isRootCanvas()) return;
  RebuildGraphics();
}

void Canvas::RebuildGraphics() {
  Refresh();
  CollectGraphics();
  // Held: a rebuild runs code of the graphics (mesh effects), which may destroy some.
  std::vector<Ref<Graphic>> held(graphics_.begin(), graphics_.end());
  for (auto& g : held)
    if (g) g->Rebuild();
}

void Canvas::CollectGraphics() {
  // Reset before the walk, so a graphic that is no longer found is left with -1 and not with its
  // old depth.
  for (Graphic* g : graphics_) g->set_depth(-1);
  graphics_.clear();
  alphas_.clear();
  CollectCanvasGraphics(transform(), 1.0f, graphics_, alphas_);
}

void Canvas::ForceUpdateCanvases() {
  World* w = World::Current();
  if (!w) return;
  const std::vector<Canvas*> found = w->FindObjectsOfType<Canvas>(false);
  std::vector<Ref<Canvas>> canvases(found.begin(), found.end());
  // Tested again at each canvas's turn, since rebuilding an earlier one may have destroyed or
  // disabled it.
  for (auto& c : canvases)
    if (c && c->isActiveAndEnabled() && c->isRootCanvas()) c->RebuildGraphics();
}

void Canvas::Draw(RenderPass& pass) {
  if (!isActiveAndEnabled() || !isRootCanvas()) return;
  UIDrawContext ctx;
  ctx.pass = &pass;
  ctx.sorting = {sortingLayerID_, sortingOrder_};
  Camera* cam = pass.camera();
  const bool overlay = renderMode_ == RenderMode::ScreenSpaceOverlay ||
                       (renderMode_ == RenderMode::ScreenSpaceCamera && !worldCamera());
  if (overlay) {
    // Overlays belong to the pass that has no camera; drawing in camera passes as well would
    // repeat them.
    if (cam) return;
    ctx.space = RenderSpace::Pixels;
  } else if (renderMode_ == RenderMode::ScreenSpaceCamera) {
    if (cam != worldCamera()) return;
    ctx.space = RenderSpace::World;
  } else {
    if (!cam || !pass.SeesLayer(gameObject()->layer())) return;
    ctx.space = RenderSpace::World;
  }
  Refresh();
  // Read after Refresh, which may have just moved the canvas.
  if (ctx.space == RenderSpace::World && transform()) ctx.depth = transform()->position().z;
  CollectGraphics();
  // Held: a rebuild runs code of the graphics, which may destroy some.
  std::vector<Ref<Graphic>> held(graphics_.begin(), graphics_.end());
  for (size_t i = 0; i < held.size(); ++i) {
    if (!held[i]) continue;
    held[i]->Rebuild();
    // Tested a second time because the rebuild may have destroyed this very graphic. Entries that
    // are gone are skipped, not removed, so that index i still finds the matching alpha.
    if (held[i]) held[i]->Draw(ctx, alphas_[i]);
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<Canvas::RenderMode>("engine", "RenderMode")
      .Member("ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay)
      .Member("ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera)
      .Member("WorldSpace", Canvas::RenderMode::WorldSpace);
  ClassBuilder<Canvas>("engine", "Canvas")
      .Base<Behaviour>()
      .Property("renderMode", &Canvas::renderMode, &Canvas::set_renderMode)
      .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
      .Property("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, &Canvas::set_referencePixelsPerUnit)
      .Property("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder)
      .Property("sortingLayerID", &Canvas::sortingLayerID, &Canvas::set_sortingLayerID)
      .Property("worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera)
      .Property("planeDistance", &Canvas::planeDistance, &Canvas::set_planeDistance)
      .Property("pixelPerfect", &Canvas::pixelPerfect, &Canvas::set_pixelPerfect)
      .Property("isRootCanvas", &Canvas::isRootCanvas)
      .Property("rootCanvas", &Canvas::rootCanvas)
      .Property("renderOrder", &Canvas::renderOrder)
      .Method("Refresh", &Canvas::Refresh)
      .StaticMethod("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
}
