#pragma once
// EventSystem: turns pointer input into UI events and delivers them.
//
// Delivery: an event goes to every component of the target object that
// implements the event's interface (EventHandlers.h) and, if it is a
// behaviour, is active and enabled, in component order. A handler that throws
// is logged; the others still run. Pointer events bubble: they go to the
// nearest object, from the one under the pointer up through its parents, that
// has a handler for them.
//
// Input: PointerDown / PointerMove / PointerUp only queue the input (on the
// world's posted work); it is processed, and its events delivered, in step 3
// of the next frame (see Behaviour.h), in the order it was given. The caller
// names the object under the pointer (a UI raycaster does this later); null
// means nothing. One pointer, per pointerId:
//  - down: enter/exit as the pointer moved; pointer-down to the handler over
//    the pointer, which becomes the pressed object (or the click handler when
//    nothing takes the down); the drag handler over it is remembered;
//  - move: enter/exit (exit goes to the objects left, up to the nearest parent
//    shared with the new one, then enter to the new ones); while pressed, a
//    move of at least pixelDragThreshold from the press begins a drag of the
//    remembered object (if that is not the pressed object, the press gets its
//    pointer-up at once and can no longer click); then drag events follow;
//  - up: pointer-up to the pressed object; a click if the pointer is still
//    over the pressed object's click handler; else, when dragging, drop on
//    the drop handler under the pointer; end-drag to the dragged object.
//  - scroll: the scroll event (the wheel's delta) to the scroll handler
//    over the pointer.
// A press on something that is not the selected object's select handler
// clears the selection (the old selection gets its deselect event).
// While an object is selected it gets an update-selected event in step 3 of
// every frame; SetSelectedGameObject sends the deselect event to the old
// selection and the select event to the new one at once.
// pressEventCamera of a press is the event camera of the raycaster whose
// result named the pressed target (none for an overlay canvas).
//
// Raycasts: RaycastAll asks every active and enabled raycaster of the
// system's world what lies under a screen point, topmost first (see
// BaseRaycaster); the input system names the first as the target.
//
// EventSystem::current() is the first active and enabled one of the current world.
#include <map>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class EventSystem : public Behaviour {
 public:
  static EventSystem* current();

  int pixelDragThreshold() const { return pixelDragThreshold_; }
  void set_pixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels < 0 ? 0 : pixels; }

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go);

  using InputButton = PointerEventData::InputButton;
  void PointerDown(GameObject* target, Vector2 position, int pointerId = 0, InputButton button = InputButton::Left);
  void PointerMove(GameObject* target, Vector2 position, int pointerId = 0);
  void PointerUp(GameObject* target, Vector2 position, int pointerId = 0);
  // A press and release at one place (down, then up, in the same frame).
  void Click(GameObject* target, Vector2 position, int pointerId = 0);
  void Scroll(GameObject* target, Vector2 position, Vector2 delta, int pointerId = -1);

  // Everything under `screenPosition`, topmost first (replaces `results`).
  void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& results) const;
  // The topmost object under `screenPosition`; null over nothing.
  GameObject* RaycastTopmost(Vector2 screenPosition) const;

  // The pointer's record as of the last processed input; null if never seen.
  const PointerEventData* GetPointerData(int pointerId) const;

  // Calls `fn` on every eligible component of `target` implementing H; true if any did.
  template <typename H>
  static bool Execute(GameObject* target, PointerEventData& data, void (H::*fn)(PointerEventData&));
  // `go` or its nearest parent with an eligible component implementing H; null if none.
  template <typename H>
  static GameObject* GetEventHandler(GameObject* go);
  // Execute on GetEventHandler<H>(target); returns the object that took it.
  template <typename H>
  static GameObject* ExecuteHierarchy(GameObject* target, PointerEventData& data, void (H::*fn)(PointerEventData&)) {
    GameObject* handler = GetEventHandler<H>(target);
    if (handler) Execute<H>(handler, data, fn);
    return handler;
  }

 protected:
  void OnEnable() override;

 private:
  // Eligible: alive, and an enabled behaviour on an active object unless it
  // is a plain component.
  static bool Eligible(Component* c);
  static void Guarded(Component* c, const std::function<void()>& call);
  void Queue(std::function<void(EventSystem&)> input);
  void Tick();
  PointerEventData& Pointer(int pointerId, Vector2 position);
  void UpdateHover(PointerEventData& data, GameObject* target);
  void ProcessDown(GameObject* target, Vector2 position, int pointerId, InputButton button);
  void ProcessMove(GameObject* target, Vector2 position, int pointerId);
  void ProcessUp(GameObject* target, Vector2 position, int pointerId);
  void ProcessScroll(GameObject* target, Vector2 position, Vector2 delta, int pointerId);

  int pixelDragThreshold_ = 10;
  Ref<GameObject> selected_;
  PointerEventData selectData_;
  std::map<int, PointerEventData> pointers_;
  bool ticking_ = false;
};

template <typename H>
bool EventSystem::Execute(GameObject* target, PointerEventData& data, void (H::*fn)(PointerEventData&)) {
  if (!target || target->IsDestroyed()) return false;
  // A copy of the list, holding each component: a handler may add or destroy components.
  std::vector<Ref<Component>> components = target->components();
  bool any = false;
  for (auto& c : components) {
    auto* handler = dynamic_cast<H*>(c.raw());
    if (!handler || !Eligible(c.raw())) continue;
    any = true;
    Guarded(c.raw(), [&] { (handler->*fn)(data); });
  }
  return any;
}

template <typename H>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    GameObject* candidate = t->gameObject();
    if (!candidate || candidate->IsDestroyed()) continue;
    for (auto& c : candidate->components())
      if (dynamic_cast<H*>(c.raw()) && Eligible(c.raw())) return candidate;
  }
  return nullptr;
}

}  // namespace engine
