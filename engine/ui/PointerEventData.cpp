#include "engine/ui/PointerEventData.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using Button = PointerEventData::InputButton;
  EnumBuilder<Button>("engine", "InputButton")
      .Member("Left", Button::Left)
      .Member("Right", Button::Right)
      .Member("Middle", Button::Middle);
  ClassBuilder<PointerEventData>("engine", "PointerEventData")
      .Constructor<>()
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("button", &PointerEventData::button)
      .Field("clickCount", &PointerEventData::clickCount)
      .Field("dragging", &PointerEventData::dragging)
      .Field("eligibleForClick", &PointerEventData::eligibleForClick)
      .Property("pointerEnter", [](const PointerEventData& d) { return d.pointerEnter.get(); })
      .Property("pointerPress", [](const PointerEventData& d) { return d.pointerPress.get(); })
      .Property("pointerDrag", [](const PointerEventData& d) { return d.pointerDrag.get(); })
      .Property("pressEventCamera", [](const PointerEventData& d) { return d.pressEventCamera.get(); });
}
