#pragma once
// ComGridScrollList: a grid recycled list set up in a content file:
// the scroll view on its own object, the item template and the layout.
// GetList() makes the list on first use.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "src/ui/GridLayoutSettings.h"
#include "src/ui/GridScrollList.h"

class ComGridScrollList : public engine::Behaviour {
 public:
  engine::GameObject* itemPrefab = nullptr;
  std::shared_ptr<GridLayoutSettings> layout = std::make_shared<GridLayoutSettings>();

  // Null (one error line) without a scroll view on the object.
  std::shared_ptr<GridScrollList> GetList();

 private:
  std::shared_ptr<GridScrollList> _list;
};
