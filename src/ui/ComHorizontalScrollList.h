#pragma once
// ComHorizontalScrollList: a horizontal recycled list set up in a content file:
// the scroll view on its own object, the item template and the layout.
// GetList() makes the list on first use.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "src/ui/HorizontalLayoutSettings.h"
#include "src/ui/HorizontalScrollList.h"

class ComHorizontalScrollList : public engine::Behaviour {
 public:
  engine::GameObject* itemPrefab = nullptr;
  std::shared_ptr<HorizontalLayoutSettings> layout = std::make_shared<HorizontalLayoutSettings>();

  // Null (one error line) without a scroll view on the object.
  std::shared_ptr<HorizontalScrollList> GetList();

 private:
  std::shared_ptr<HorizontalScrollList> _list;
};
