#pragma once
// PointerEventData: what the event system knows about one pointer (a finger
// or the mouse) when it delivers an event: where it is and was pressed, how
// far it moved since the last event, which button, and the objects it is
// over, pressed and drags.
//
// Ownership: a copied value for scripts. The event system keeps one record
// per pointer and hands it to handlers by reference for the length of the
// call; whoever keeps or passes it on (to a script) takes a copy. The object
// fields are Refs, so a destroyed object reads as empty.
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

namespace engine {

struct PointerEventData {
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };

  int pointerId = 0;
  Vector2 position;       // screen pixels from the bottom-left corner
  Vector2 delta;          // movement since the previous event of this pointer
  Vector2 pressPosition;  // where the current press began
  Vector2 scrollDelta;    // wheel movement of a scroll event (y > 0: away from the user)
  InputButton button = InputButton::Left;
  int clickCount = 0;
  bool dragging = false;
  // A release over the pressed object clicks it; a drag of another object cancels that.
  bool eligibleForClick = false;
  Ref<GameObject> pointerEnter;  // the object the pointer is over
  Ref<GameObject> pointerPress;  // the object that took the press
  Ref<GameObject> pointerDrag;   // the object that the press may drag
  Ref<Camera> pressEventCamera;  // the camera of the UI that took the press, if any
};

}  // namespace engine
