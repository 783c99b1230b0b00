/*
 * Creates the grid list the first time a caller asks for it, then hands the same shared list to
 * later callers.
 */
#include "src/ui/ComGridScrollList.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScrollRect.h"

std::shared_ptr<GridScrollList> ComGridScrollList::GetList() {
  if (!_list) {
    auto* view = GetComponent<engine::ScrollRect>();
    // Nothing is stored on this path, so the next call looks for the scroll view again, and logs
    // again if it is still missing.
    if (!view) {
      engine::Debug::LogError("ComGridScrollList: no scroll view on " + gameObject()->name());
      return nullptr;
    }
    _list = GridScrollList::Create(view, itemPrefab, gameObject(), layout);
  }
  return _list;
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ComGridScrollList>("", "ComGridScrollList")
      .Base<Behaviour>()
      .Field("itemPrefab", &ComGridScrollList::itemPrefab)
      .Field("layout", &ComGridScrollList::layout)
      .Method("GetList", &ComGridScrollList::GetList);
}
