/*
 * Connects the toolkit's root to the engine's rendering and pointer events. Attach registers a
 * drawing callback and creates one game object carrying both the raycaster and the stage. The
 * raycaster reports that object when a toolkit child lies under the pointer, and the stage then
 * works out which child it was, remembering it from press to click.
 */
#include "engine/toolkit/ToolkitStage.h"

#include "engine/app/Screen.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/render/RenderSystem.h"
#include "engine/toolkit/GButton.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/ToolkitCanvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// Toolkit pixels are y down from the top; screen points y up from the bottom.
Vector2 ScreenToToolkit(Vector2 screen) { return {screen.x, static_cast<float>(Screen::height()) - screen.y}; }

// The current world's stage, set when it is attached.
struct ToolkitStageSlot {
  Ref<ToolkitStage> stage;
};

// Draws in list order, so the last child ends up on top; HitAt walks the same list backwards to
// match.
void DrawToolkit(GRoot& root, RenderPass& pass) {
  ToolkitCanvas canvas(pass, static_cast<float>(pass.view().targetHeight));
  for (int i = 0; i < root.numChildren(); ++i) {
    GObject* child = root.GetChildAt(i);
    if (child && child->visible()) child->Draw(canvas);
  }
}

}  // namespace

// Called by GRoot::inst() when it makes a root. The game object is kept across scene loads because
// the root lives as long as the world.
void ToolkitStage::Attach(World& world, GRoot* root) {
  Ref<GRoot> keep(root);
  // The callback stays registered after the root is disposed, hence the destroyed test on each
  // run. Only the pass without a camera draws the toolkit, otherwise it would appear once per
  // camera.
  RenderSystem::Of(&world)->AddSubmitter([keep](RenderPass& pass) {
    if (!pass.camera() && keep && !keep->IsDestroyed()) DrawToolkit(*keep, pass);
  });
  Ref<GameObject> go = GameObject::Create("ToolkitStage");
  Object::DontDestroyOnLoad(go.raw());
  go->AddComponent<ToolkitRaycaster>();
  world.Service<ToolkitStageSlot>().stage = Ref<ToolkitStage>(go->AddComponent<ToolkitStage>());
  // An event system that already exists is used as it is.
  if (!EventSystem::current()) go->AddComponent<EventSystem>();
}

ToolkitStage* ToolkitStage::current() {
  World* w = World::Current();
  if (!w) return nullptr;
  ToolkitStage* stage = w->Service<ToolkitStageSlot>().stage.get();
  return stage && !stage->IsDestroyed() ? stage : nullptr;
}

// Finds the topmost visible, touchable child at a screen point. On a screen 600 high, y 580 from
// the bottom becomes 20 from the top.
GObject* ToolkitStage::HitAt(Vector2 screenPosition) {
  GRoot* root = GRoot::inst();
  if (!root) return nullptr;
  const Vector2 p = ScreenToToolkit(screenPosition);
  for (int i = root->numChildren() - 1; i >= 0; --i) {
    GObject* child = root->GetChildAt(i);
    if (child && child->visible() && child->touchable() && child->HitTest(p)) return child;
  }
  return nullptr;
}

void ToolkitRaycaster::Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) {
  if (!ToolkitStage::HitAt(screenPosition)) return;
  RaycastResult r;
  r.gameObject = Ref<GameObject>(gameObject());
  r.module = Ref<BaseRaycaster>(this);
  r.screenPosition = screenPosition;
  results.push_back(r);
}

// Clears the pressed look of a button before forgetting it, since nothing else would reach that
// button afterwards.
void ToolkitStage::Release() {
  if (auto* button = dynamic_cast<GButton*>(pressed_.get())) button->pressed = false;
  pressed_ = nullptr;
}

// Releases first, in case the previous press never got its click.
void ToolkitStage::OnPointerDown(PointerEventData& eventData) {
  Release();
  pressed_ = Ref<GObject>(HitAt(eventData.position));
  if (auto* button = dynamic_cast<GButton*>(pressed_.get())) button->pressed = true;
}

void ToolkitStage::OnPointerUp(PointerEventData&) {
  // The click (if any) comes after the release; keep the object for it.
  if (auto* button = dynamic_cast<GButton*>(pressed_.get())) button->pressed = false;
}

// Fires only if the object pressed is still alive and still topmost under the pointer, so sliding
// off it cancels the click. pressed_ is cleared before the listeners run, and the local Ref holds
// the target in case one of them disposes it.
void ToolkitStage::OnPointerClick(PointerEventData& eventData) {
  Ref<GObject> target = pressed_;
  pressed_ = nullptr;
  if (target && !target->IsDestroyed() && HitAt(eventData.position) == target.raw()) target->FireClick();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ToolkitRaycaster>("engine", "ToolkitRaycaster").Base<BaseRaycaster>();
  ClassBuilder<ToolkitStage>("engine", "ToolkitStage").Base<Behaviour>();
}
