/*
 * Turns engine UI callbacks into calls of handlers that scripts assign. Get finds or adds the
 * listener on an object, the script sets its fields, and each event method then passes the
 * matching field to Fire, which does nothing when the field is empty. The field names in the
 * script description are what scripts assign to.
 */
#include "src/lua/UIEventListener.h"

#include "engine/reflect/ClassBuilder.h"

UIEventListener* UIEventListener::Get(engine::GameObject* go) {
  // A destroyed object may still have a non-null pointer, so both tests come before any component
  // access.
  if (!go || go->IsDestroyed()) return nullptr;
  // Reusing the listener keeps handlers assigned earlier; a second Get on the same object returns
  // the same component.
  if (auto* listener = go->GetComponent<UIEventListener>()) return listener;
  return go->AddComponent<UIEventListener>();
}

// Click, press, hover and selection handlers receive only the scene object; their event data is
// dropped.
void UIEventListener::OnPointerClick(engine::PointerEventData&) { Fire(onClick); }
void UIEventListener::OnPointerDown(engine::PointerEventData&) { Fire(onDown); }
void UIEventListener::OnPointerEnter(engine::PointerEventData&) { Fire(onEnter); }
void UIEventListener::OnPointerExit(engine::PointerEventData&) { Fire(onExit); }
void UIEventListener::OnPointerUp(engine::PointerEventData&) { Fire(onUp); }
void UIEventListener::OnSelect(engine::PointerEventData&) { Fire(onSelect); }
void UIEventListener::OnUpdateSelected(engine::PointerEventData&) { Fire(onUpdateSelect); }
// Drag and drop handlers also get a pointer to the engine's event data, so they can read or change
// it.
void UIEventListener::OnBeginDrag(engine::PointerEventData& e) { Fire(onBeginDrag, e); }
void UIEventListener::OnDrag(engine::PointerEventData& e) { Fire(onDrag, e); }
void UIEventListener::OnDrop(engine::PointerEventData& e) { Fire(onDrop, e); }
void UIEventListener::OnEndDrag(engine::PointerEventData& e) { Fire(onEndDrag, e); }

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UIEventListener>("", "UIEventListener")
      .Base<Behaviour>()
      .StaticMethod("Get", &UIEventListener::Get, {"go"})
      .Field("onClick", &UIEventListener::onClick)
      .Field("onDown", &UIEventListener::onDown)
      .Field("onEnter", &UIEventListener::onEnter)
      .Field("onExit", &UIEventListener::onExit)
      .Field("onUp", &UIEventListener::onUp)
      .Field("onSelect", &UIEventListener::onSelect)
      .Field("onUpdateSelect", &UIEventListener::onUpdateSelect)
      .Field("onDrag", &UIEventListener::onDrag)
      .Field("onDrop", &UIEventListener::onDrop)
      .Field("onBeginDrag", &UIEventListener::onBeginDrag)
      .Field("onEndDrag", &UIEventListener::onEndDrag);
}
