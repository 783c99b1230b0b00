#pragma once
// ScrollListItem: the component on every item object of a recycled scroll
// list: which entry it shows and whether it has just been given that entry.
//
// isFresh is true when the item was created for its entry or reused from
// another one, false when an item that already showed this very entry was
// only reactivated from the pool; render callbacks read it to skip redundant
// work.
#include "engine/reflect/Value.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class RectTransform;
}

class ScrollListItem : public engine::Behaviour {
 public:
  engine::RectTransform* rectTransform = nullptr;
  bool isFresh = false;
  int index = 0;
  engine::Value data;

  void Awake() override;

  // The rectangle's size; setting one resizes the rectangle along that axis
  // with its current anchors, only when the value differs.
  float width() const;
  void set_width(float w);
  float height() const;
  void set_height(float h);
};
