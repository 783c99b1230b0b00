#pragma once
// UIEventListener: forwards the pointer, selection and drag events of its
// scene object to assignable handler fields, so scripts can hook any UI
// object without writing a component. Each field holds at most one handler;
// an unset field ignores its event.
#include <functional>

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

class UIEventListener : public engine::Behaviour,
                        public engine::IPointerClickHandler,
                        public engine::IPointerDownHandler,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler,
                        public engine::IPointerUpHandler,
                        public engine::ISelectHandler,
                        public engine::IUpdateSelectedHandler,
                        public engine::IDragHandler,
                        public engine::IDropHandler,
                        public engine::IBeginDragHandler,
                        public engine::IEndDragHandler {
 public:
  using VoidDelegate = std::function<void(engine::GameObject*)>;
  using PointerDelegate = std::function<void(engine::GameObject*, engine::PointerEventData*)>;

  VoidDelegate onClick;
  VoidDelegate onDown;
  VoidDelegate onEnter;
  VoidDelegate onExit;
  VoidDelegate onUp;
  VoidDelegate onSelect;
  VoidDelegate onUpdateSelect;
  PointerDelegate onDrag;
  PointerDelegate onDrop;
  PointerDelegate onBeginDrag;
  PointerDelegate onEndDrag;

  // The listener of `go`, added when it has none; null for a missing object.
  static UIEventListener* Get(engine::GameObject* go);

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerEnter(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnSelect(engine::PointerEventData& eventData) override;
  void OnUpdateSelected(engine::PointerEventData& eventData) override;
  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnDrop(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

 private:
  // Copies the handler first: it may replace its own field while running.
  void Fire(const VoidDelegate& d) {
    if (VoidDelegate f = d) f(gameObject());
  }
  void Fire(const PointerDelegate& d, engine::PointerEventData& e) {
    if (PointerDelegate f = d) f(gameObject(), &e);
  }
};
