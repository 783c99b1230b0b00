/*
 * Lays out one row of items of varying width, placing them from the first visible entry until the
 * viewport is filled. The widths live in the item models, and Offsets turns them into a cached
 * table of start positions shared by sizing, drawing and scrolling to an item. ResizeContent
 * discards that table before it sets the content width; Refresh then picks and places items from
 * both.
 */
#include "src/ui/HorizontalScrollList.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/ui/ScrollListItem.h"

std::shared_ptr<HorizontalScrollList> HorizontalScrollList::Create(engine::ScrollRect* scrollRect,
                                                                   engine::GameObject* itemPrefab,
                                                                   engine::GameObject* owner,
                                                                   std::shared_ptr<HorizontalLayoutSettings> layoutSettings) {
  std::shared_ptr<HorizontalScrollList> list(new HorizontalScrollList());
  list->layout = layoutSettings ? std::move(layoutSettings) : std::make_shared<HorizontalLayoutSettings>();
  list->Init(scrollRect, itemPrefab, owner);
  return list;
}

const ScrollListOffsets& HorizontalScrollList::Offsets() {
  // Tests the padding, the gap and the entry count. A changed width alone goes unnoticed here, so
  // the table has to be invalidated for it, as ResizeContent does.
  if (!offsets_.valid(layout->paddingLeft, layout->gap) || offsets_.count() != ItemCount()) {
    std::vector<float> sizes;
    sizes.reserve(_itemModels.size());
    for (const Model& m : _itemModels) sizes.push_back(m->width);
    offsets_.Build(sizes, layout->paddingLeft, layout->gap);
  }
  return offsets_;
}

void HorizontalScrollList::ResizeContent(UpdateData&) {
  offsets_.Invalidate();
  // The sum of (width + gap) over the entries, less one gap, plus the paddings.
  const float width = Offsets().StartOf(ItemCount()) - layout->gap + layout->paddingRight;
  SetContentSize(width, viewportSize_.y);
}

void HorizontalScrollList::Refresh(UpdateData& updateConfig, int& lastStartIndex) {
  const float contentWidth = ContentWidth();
  if (updateConfig.keepPaddingType == EKeepPaddingType::END) {
    // contentRenderStartPos still holds the start of the previous refresh here. With an old width
    // of 1000, a new one of 1100 and a start of 300, x becomes -400, so the distance to the right
    // end is unchanged.
    const float x = -((contentWidth - updateConfig.tempLastContentRect.width) + contentRenderStartPos);
    SetContentPosition({x, ContentPosition().y});
  }
  float start = -ContentPosition().x;
  // Only the start used for choosing items is limited to the content's range; a content position
  // dragged past an edge is left as it is.
  if (start < 0)
    start = 0;
  else if (start > contentWidth - viewportSize_.x)
    start = contentWidth - viewportSize_.x;
  contentRenderStartPos = start;

  const ScrollListOffsets& o = Offsets();
  const int n = ItemCount();
  int i = o.FirstVisible(start);
  lastStartIndex = i;

  // The items shown so far move to `last`, which every CreateItem call below receives, so
  // recycling has to wait until the loop is over.
  ShowingItems last;
  last.swap(_showingItems);
  float position = o.StartOf(i);
  for (; i < n; ++i) {
    const Model& model = _itemModels[i];
    ScrollListItem* item = CreateItem(model, i, last);
    _showingItems.emplace_back(model, engine::Ref<ScrollListItem>(item));
    PlaceItem(item, {position, 0});
    position += item->width() + layout->gap;
    // With start 120, a viewport of 300, widths of 100 and a gap of 10, entry 1 at 110 moves
    // position to 220, then 330, then 440; 440 - 120 reaches 300, so entry 3 is the last one
    // placed.
    if (position - start >= viewportSize_.x) break;
  }
  RecycleUselessItems(last);
}

bool HorizontalScrollList::AdjustmentItemSize(ScrollListItem* item) {
  if (item->index < 0 || item->index >= ItemCount()) return false;
  ScrollListItemModel& model = *_itemModels[item->index];
  const float w = item->width();
  if (w == model.width) return false;
  model.width = w;
  return true;
}

void HorizontalScrollList::ScrollToItem(int index) {
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp must not get an
  // upper bound below the lower one.
  index = std::clamp(index, 0, std::max(ItemCount() - 1, 0));
  BaseScrollList::ScrollToPosition(engine::Vector2{Offsets().StartOf(index), 0});
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<HorizontalScrollList>("", "HorizontalScrollList")
      .Base<BaseScrollList>()
      .Constructor(
          [](ScrollRect* scrollRect, GameObject* itemPrefab, GameObject* owner, std::shared_ptr<HorizontalLayoutSettings> l) {
            return HorizontalScrollList::Create(scrollRect, itemPrefab, owner, std::move(l));
          },
          {"scrollRect", "itemPrefab", "owner", "layoutSettings"})
      .Field("layout", &HorizontalScrollList::layout)
      .Method("ScrollToPosition", Overload<float>(&HorizontalScrollList::ScrollToPosition), {"position"})
      .Method("ScrollToPosition", [](HorizontalScrollList& l, Vector2 p) { l.BaseScrollList::ScrollToPosition(p); },
              {"position"});
}
