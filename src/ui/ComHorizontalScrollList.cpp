/*
 * Builds the horizontal list on the first request and keeps it, so later requests share one list
 * object.
 */
#include "src/ui/ComHorizontalScrollList.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScrollRect.h"

std::shared_ptr<HorizontalScrollList> ComHorizontalScrollList::GetList() {
  if (!_list) {
    auto* view = GetComponent<engine::ScrollRect>();
    if (!view) {
      engine::Debug::LogError("ComHorizontalScrollList: no scroll view on " + gameObject()->name());
      return nullptr;
    }
    // The item template and layout are read only here. Assigning another to either field after the
    // list exists does not reach it through this method.
    _list = HorizontalScrollList::Create(view, itemPrefab, gameObject(), layout);
  }
  return _list;
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ComHorizontalScrollList>("", "ComHorizontalScrollList")
      .Base<Behaviour>()
      .Field("itemPrefab", &ComHorizontalScrollList::itemPrefab)
      .Field("layout", &ComHorizontalScrollList::layout)
      .Method("GetList", &ComHorizontalScrollList::GetList);
}
