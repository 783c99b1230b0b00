/*
 * Queues pointer input as posted work, then turns each entry into enter, exit, press, drag, click,
 * drop and scroll events. Each pointer id has a record that carries its position, hovered object,
 * pressed object and drag object from one input to the next, so a down must be processed before
 * the moves and the up that belong to it. Selection is kept apart from the pointers and is sent
 * its own event by a task that re-posts itself. Raycasting merges the hits of all active
 * raycasters into one ordered list, which a press also uses to find its camera.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <climits>

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

EventSystem* EventSystem::current() {
  World* w = World::Current();
  if (!w) return nullptr;
  for (EventSystem* es : w->FindObjectsOfType<EventSystem>(false))
    if (es->isActiveAndEnabled()) return es;
  return nullptr;
}

bool EventSystem::Eligible(Component* c) {
  if (!c || c->IsDestroyed()) return false;
  if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
  return true;
}

void EventSystem::Guarded(Component* c, const std::function<void()>& call) { InvokeGuarded("UI event handler", c, call); }

void EventSystem::SetSelectedGameObject(GameObject* go) {
  // Selecting the same object again sends no events.
  if (selected_.get() == go) return;
  Ref<GameObject> old = selected_;
  // Stored before the deselect event, so a handler that asks for the selection already sees the
  // new one.
  selected_ = go;
  if (old) Execute<IDeselectHandler>(old.raw(), selectData_, &IDeselectHandler::OnDeselect);
  // Checked again because a deselect handler may itself have changed the selection; in that case
  // this object gets no select event.
  if (go && selected_.get() == go) Execute<ISelectHandler>(go, selectData_, &ISelectHandler::OnSelect);
}

void EventSystem::RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& results) const {
  results.clear();
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) return;
  for (BaseRaycaster* r : w->FindObjectsOfType<BaseRaycaster>(false))
    if (r->isActiveAndEnabled()) r->Raycast(screenPosition, results);
  // Stable: equal results keep the raycasters' hierarchy order and their own order.
  std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
    // A result without a module takes the lowest priority and so sorts behind those of ordinary
    // raycasters.
    const int sa = a.module ? a.module->sortOrderPriority() : INT_MIN;
    const int sb = b.module ? b.module->sortOrderPriority() : INT_MIN;
    if (sa != sb) return sa > sb;
    const int ra = a.module ? a.module->renderOrderPriority() : INT_MIN;
    const int rb = b.module ? b.module->renderOrderPriority() : INT_MIN;
    if (ra != rb) return ra > rb;
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    // The last tie-break runs the other way: larger values win in the tests above, but here the
    // nearer hit does. Two hits equal in everything else at distances 3 and 5 come out with 3
    // first.
    return a.distance < b.distance;
  });
  std::erase_if(results, [](const RaycastResult& r) { return !r.gameObject; });
}

GameObject* EventSystem::RaycastTopmost(Vector2 screenPosition) const {
  std::vector<RaycastResult> results;
  RaycastAll(screenPosition, results);
  return results.empty() ? nullptr : results.front().gameObject.get();
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::PointerDown(GameObject* target, Vector2 position, int pointerId, InputButton button) {
  // The target is captured as a Ref rather than a bare pointer because it may be destroyed before
  // the posted work runs.
  Queue([t = Ref<GameObject>(target), position, pointerId, button](EventSystem& es) {
    es.ProcessDown(t.get(), position, pointerId, button);
  });
}

void EventSystem::PointerMove(GameObject* target, Vector2 position, int pointerId) {
  Queue([t = Ref<GameObject>(target), position, pointerId](EventSystem& es) {
    es.ProcessMove(t.get(), position, pointerId);
  });
}

void EventSystem::PointerUp(GameObject* target, Vector2 position, int pointerId) {
  Queue([t = Ref<GameObject>(target), position, pointerId](EventSystem& es) {
    es.ProcessUp(t.get(), position, pointerId);
  });
}

void EventSystem::Scroll(GameObject* target, Vector2 position, Vector2 delta, int pointerId) {
  Queue([t = Ref<GameObject>(target), position, delta, pointerId](EventSystem& es) {
    es.ProcessScroll(t.get(), position, delta, pointerId);
  });
}

void EventSystem::Click(GameObject* target, Vector2 position, int pointerId) {
  // Both halves go through the queue, so the press is fully processed before the release looks at
  // the pressed object.
  PointerDown(target, position, pointerId);
  PointerUp(target, position, pointerId);
}

void EventSystem::Queue(std::function<void(EventSystem&)> input) {
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) return;
  w->Post([self = Ref<EventSystem>(this), input = std::move(input)] {
    // Input that arrives while the system is off (or gone) is dropped, not replayed later.
    if (self && self->isActiveAndEnabled()) input(*self);
  });
}

void EventSystem::OnEnable() {
  // Turning the system off and on again before the pending tick has run must not start a second
  // chain, or the selection would get its update event twice a frame. Only Tick clears the flag.
  if (ticking_) return;
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) return;
  ticking_ = true;
  w->Post([self = Ref<EventSystem>(this)] { self->Tick(); });
}

// Runs in step 3 of every frame while enabled, re-posting itself for the next one.
void EventSystem::Tick() {
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (IsDestroyed() || !isActiveAndEnabled() || !w) {
    // Ends the chain; with the flag cleared, the next OnEnable can start a new one.
    ticking_ = false;
    return;
  }
  if (Ref<GameObject> selected = selected_)
    Execute<IUpdateSelectedHandler>(selected.raw(), selectData_, &IUpdateSelectedHandler::OnUpdateSelected);
  w->Post([self = Ref<EventSystem>(this)] { self->Tick(); });
}

// Finds or creates the pointer's record and moves it to the new position. A first sighting starts
// at that position, so its delta is zero; going from (10, 10) to (14, 13) then gives (4, 3). The
// reference stays valid when handlers cause other pointers to be added, since map entries do not
// move.
PointerEventData& EventSystem::Pointer(int pointerId, Vector2 position) {
  auto [it, added] = pointers_.try_emplace(pointerId);
  PointerEventData& d = it->second;
  if (added) {
    d.pointerId = pointerId;
    d.position = position;
  }
  d.delta = position - d.position;
  d.position = position;
  return d;
}

// Sends exits and enters for a change of hovered object, each from the innermost object outwards.
// Moving from A to B, both children of one panel, exits A and enters B while the panel hears
// nothing. With no common parent, or with a null on one side, the walk runs up to the root.
void EventSystem::UpdateHover(PointerEventData& d, GameObject* target) {
  GameObject* old = d.pointerEnter.get();
  if (old == target) return;
  // Objects under both the old and the new one stay entered.
  Transform* shared = nullptr;
  if (old && target)
    for (Transform* t = old->transform(); t && !shared; t = t->parent())
      if (target->transform()->IsChildOf(t)) shared = t;
  // Collected first: handlers may reparent or destroy objects.
  std::vector<Ref<GameObject>> left, entered;
  for (Transform* t = old ? old->transform() : nullptr; t && t != shared; t = t->parent()) left.emplace_back(t->gameObject());
  for (Transform* t = target ? target->transform() : nullptr; t && t != shared; t = t->parent())
    entered.emplace_back(t->gameObject());
  for (auto& go : left) Execute<IPointerExitHandler>(go.get(), d, &IPointerExitHandler::OnPointerExit);
  // Changed between the two rounds: exit handlers still see the old object in the record, enter
  // handlers the new one.
  d.pointerEnter = target;
  for (auto& go : entered) Execute<IPointerEnterHandler>(go.get(), d, &IPointerEnterHandler::OnPointerEnter);
}

void EventSystem::ProcessDown(GameObject* target, Vector2 position, int pointerId, InputButton button) {
  PointerEventData& d = Pointer(pointerId, position);
  d.button = button;
  UpdateHover(d, target);
  d.pressPosition = position;
  d.eligibleForClick = true;
  d.dragging = false;
  d.clickCount = 1;
  // Cleared first, since the caller names the target and the raycast may not find it; the press
  // then has no camera.
  d.pressEventCamera = nullptr;
  if (target) {
    std::vector<RaycastResult> hits;
    RaycastAll(position, hits);
    for (const RaycastResult& hit : hits)
      if (hit.gameObject.raw() == target) {
        if (hit.module) d.pressEventCamera = hit.module->eventCamera();
        break;
      }
  }
  // A press elsewhere than on the selection's select handler clears the selection.
  if (selected_ && GetEventHandler<ISelectHandler>(target) != selected_.raw()) SetSelectedGameObject(nullptr);
  Ref<GameObject> pressed(ExecuteHierarchy<IPointerDownHandler>(target, d, &IPointerDownHandler::OnPointerDown));
  // Lets an object that handles only clicks count as pressed, so that ProcessUp can match it.
  if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(target);
  d.pointerPress = pressed;
  // Null when nothing here handles drags, and later moves then stop after the hover update.
  d.pointerDrag = GetEventHandler<IDragHandler>(target);
}

void EventSystem::ProcessMove(GameObject* target, Vector2 position, int pointerId) {
  PointerEventData& d = Pointer(pointerId, position);
  UpdateHover(d, target);
  Ref<GameObject> drag = d.pointerDrag;
  if (!drag || d.delta.sqrMagnitude() == 0) return;
  if (!d.dragging) {
    float threshold = static_cast<float>(pixelDragThreshold_);
    // Compares squared lengths to avoid a root. With the default threshold of 10, an offset of (6,
    // 8) gives 100 and begins the drag, while (6, 7) gives 85 and waits.
    if ((position - d.pressPosition).sqrMagnitude() < threshold * threshold) return;
    Execute<IBeginDragHandler>(drag.get(), d, &IBeginDragHandler::OnBeginDrag);
    d.dragging = true;
    // Dragging something else (a list under a button) takes the press away.
    if (d.pointerPress.raw() != drag.raw()) {
      if (Ref<GameObject> pressed = d.pointerPress) Execute<IPointerUpHandler>(pressed.raw(), d, &IPointerUpHandler::OnPointerUp);
      d.eligibleForClick = false;
      // With the press forgotten, ProcessUp sends this object neither a second pointer-up nor a
      // click.
      d.pointerPress = nullptr;
    }
  }
  // The move that begins a drag also delivers the first drag event.
  Execute<IDragHandler>(drag.get(), d, &IDragHandler::OnDrag);
}

void EventSystem::ProcessUp(GameObject* target, Vector2 position, int pointerId) {
  PointerEventData& d = Pointer(pointerId, position);
  // Held locally so that the release goes on with the same objects even if a handler alters the
  // record.
  Ref<GameObject> pressed = d.pointerPress;
  Ref<GameObject> drag = d.pointerDrag;
  if (pressed) Execute<IPointerUpHandler>(pressed.raw(), d, &IPointerUpHandler::OnPointerUp);
  // Looked up after the pointer-up event, so changes made by its handlers count. A click needs the
  // pressed object itself to be the nearest click handler under the pointer.
  GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(target);
  if (pressed && pressed.raw() == clickHandler && d.eligibleForClick)
    Execute<IPointerClickHandler>(pressed.raw(), d, &IPointerClickHandler::OnPointerClick);
  else if (d.dragging && drag)
    ExecuteHierarchy<IDropHandler>(target, d, &IDropHandler::OnDrop);
  // Sent whether the release ended in a click, a drop or neither. An object that is both pressed
  // and dragged keeps its click, and then gets this event but causes no drop.
  if (d.dragging && drag) Execute<IEndDragHandler>(drag.raw(), d, &IEndDragHandler::OnEndDrag);
  // Reset only after the events above, whose handlers can still read the press and drag state.
  d.eligibleForClick = false;
  d.dragging = false;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
  UpdateHover(d, target);
}

void EventSystem::ProcessScroll(GameObject* target, Vector2 position, Vector2 delta, int pointerId) {
  PointerEventData& d = Pointer(pointerId, position);
  UpdateHover(d, target);
  d.scrollDelta = delta;
  ExecuteHierarchy<IScrollHandler>(target, d, &IScrollHandler::OnScroll);
  // The wheel's delta holds only while its event is delivered; left in place, it would show up in
  // this pointer's later events.
  d.scrollDelta = {};
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<EventSystem>("engine", "EventSystem")
      .Base<Behaviour>()
      .StaticProperty("current", [] { return EventSystem::current(); })
      .Property("pixelDragThreshold", &EventSystem::pixelDragThreshold, &EventSystem::set_pixelDragThreshold)
      .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject, {"selected"})
      .Method("PointerDown", [](EventSystem& es, GameObject* target, Vector2 pos) { es.PointerDown(target, pos); },
              {"target", "position"})
      .Method("PointerMove", [](EventSystem& es, GameObject* target, Vector2 pos) { es.PointerMove(target, pos); },
              {"target", "position"})
      .Method("PointerUp", [](EventSystem& es, GameObject* target, Vector2 pos) { es.PointerUp(target, pos); },
              {"target", "position"})
      .Method("Click", [](EventSystem& es, GameObject* target, Vector2 pos) { es.Click(target, pos); },
              {"target", "position"})
      .Method("Scroll", [](EventSystem& es, GameObject* target, Vector2 pos, Vector2 delta) { es.Scroll(target, pos, delta); },
              {"target", "position", "delta"})
      .Method("RaycastTopmost", &EventSystem::RaycastTopmost, {"position"})
      .Method("RaycastAll",
              [](const EventSystem& es, Vector2 position) {
                // Scripts get the hits as a returned list instead of passing one in to be filled.
                std::vector<RaycastResult> results;
                es.RaycastAll(position, results);
                return results;
              },
              {"position"});
}
