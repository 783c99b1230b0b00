/*
 * Makes the vertical list when it is first asked for and returns that same shared list from then
 * on.
 */
#include "src/ui/ComVerticalScrollList.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScrollRect.h"

// Callers must be ready for null. A scroll view added after a failed call is picked up by the next
// one, because only a created list is kept.
std::shared_ptr<VerticalScrollList> ComVerticalScrollList::GetList() {
  if (!_list) {
    auto* view = GetComponent<engine::ScrollRect>();
    if (!view) {
      engine::Debug::LogError("ComVerticalScrollList: no scroll view on " + gameObject()->name());
      return nullptr;
    }
    _list = VerticalScrollList::Create(view, itemPrefab, gameObject(), layout);
  }
  return _list;
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ComVerticalScrollList>("", "ComVerticalScrollList")
      .Base<Behaviour>()
      .Field("itemPrefab", &ComVerticalScrollList::itemPrefab)
      .Field("layout", &ComVerticalScrollList::layout)
      .Method("GetList", &ComVerticalScrollList::GetList);
}
