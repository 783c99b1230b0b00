/*
 * Holds the item's rectangle and reads or changes its size through it. While that field is null,
 * as it can be before Awake, sizes read as 0 and the setters do nothing.
 */
#include "src/ui/ScrollListItem.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

void ScrollListItem::Awake() {
  // A rectangle assigned beforehand is kept.
  if (!rectTransform) rectTransform = engine::RectTransform::Ensure(gameObject());
}

float ScrollListItem::width() const { return rectTransform ? rectTransform->rect().width : 0; }
float ScrollListItem::height() const { return rectTransform ? rectTransform->rect().height : 0; }

void ScrollListItem::set_width(float w) {
  // Compares with the width of rect(), not the size delta, so setting the present width again
  // leaves the rectangle untouched.
  if (rectTransform && rectTransform->rect().width != w)
    rectTransform->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, w);
}

void ScrollListItem::set_height(float h) {
  if (rectTransform && rectTransform->rect().height != h)
    rectTransform->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, h);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ScrollListItem>("", "ScrollListItem")
      .Base<Behaviour>()
      .Field("rectTransform", &ScrollListItem::rectTransform)
      .Field("isFresh", &ScrollListItem::isFresh)
      .Field("index", &ScrollListItem::index)
      .Field("data", &ScrollListItem::data)
      .Property("width", &ScrollListItem::width, &ScrollListItem::set_width)
      .Property("height", &ScrollListItem::height, &ScrollListItem::set_height);
}
