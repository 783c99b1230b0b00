#pragma once
// ComVerticalScrollList: a vertical recycled list set up in a content file:
// the scroll view on its own object, the item template and the layout.
// GetList() makes the list on first use.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "src/ui/VerticalLayoutSettings.h"
#include "src/ui/VerticalScrollList.h"

class ComVerticalScrollList : public engine::Behaviour {
 public:
  engine::GameObject* itemPrefab = nullptr;
  std::shared_ptr<VerticalLayoutSettings> layout = std::make_shared<VerticalLayoutSettings>();

  // Null (one error line) without a scroll view on the object.
  std::shared_ptr<VerticalScrollList> GetList();

 private:
  std::shared_ptr<VerticalScrollList> _list;
};
