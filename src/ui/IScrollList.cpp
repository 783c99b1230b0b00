#include "src/ui/IScrollList.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/ScrollRect.h"
#include "src/ui/ScrollListItem.h"

// Script description: the operations every list offers.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<IScrollList>("", "IScrollList")
      .Property("scrollRect", [](const IScrollList& l) { return l.scrollRect(); })
      .Property("ItemCount", [](const IScrollList& l) { return l.ItemCount(); })
      .Property("ContentWidth", [](const IScrollList& l) { return l.ContentWidth(); })
      .Property("ContentHeight", [](const IScrollList& l) { return l.ContentHeight(); })
      .Method("CheckItemShowing", &IScrollList::CheckItemShowing, {"index"})
      .Method("AddOnRenderItem", &IScrollList::AddOnRenderItem, {"callback"})
      .Method("RemoveOnRenderItem", &IScrollList::RemoveOnRenderItem, {"id"})
      .Method("AddOnRebuildContent", &IScrollList::AddOnRebuildContent, {"callback"})
      .Method("RemoveOnRebuildContent", &IScrollList::RemoveOnRebuildContent, {"id"})
      .Method("AddOnRefresh", &IScrollList::AddOnRefresh, {"callback"})
      .Method("RemoveOnRefresh", &IScrollList::RemoveOnRefresh, {"id"})
      .Method("AddOnItemBeforeReuse", &IScrollList::AddOnItemBeforeReuse, {"callback"})
      .Method("RemoveOnItemBeforeReuse", &IScrollList::RemoveOnItemBeforeReuse, {"id"})
      .Method("GetDistanceToEnd", &IScrollList::GetDistanceToEnd)
      .Method("GetDatasCopy", &IScrollList::GetDatasCopy)
      .Method("ScrollToItem", &IScrollList::ScrollToItem, {"index"})
      .Method("ScrollToPosition", Overload<engine::Vector2>(&IScrollList::ScrollToPosition), {"position"})
      .Method("AddRange", &IScrollList::AddRange, {"datas"})
      .Method("Add", &IScrollList::Add, {"data"})
      .Method("Insert", &IScrollList::Insert, {"index", "data"})
      .Method("Remove", &IScrollList::Remove, {"data"})
      .Method("RemoveAt", &IScrollList::RemoveAt, {"index"})
      .Method("Clear", &IScrollList::Clear);
}
