/*
 * Lays out a recycled single-column list: it finds the first entry in view from cached offsets,
 * then places items downwards until the viewport is full. Heights live in the models, and the
 * offsets built from them must be invalidated when a height changes.
 */
#include "src/ui/VerticalScrollList.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/ui/ScrollListItem.h"

std::shared_ptr<VerticalScrollList> VerticalScrollList::Create(engine::ScrollRect* scrollRect,
                                                               engine::GameObject* itemPrefab, engine::GameObject* owner,
                                                               std::shared_ptr<VerticalLayoutSettings> layoutSettings) {
  std::shared_ptr<VerticalScrollList> list(new VerticalScrollList());
  // Set before Init, as the sizing methods dereference layout unchecked.
  list->layout = layoutSettings ? std::move(layoutSettings) : std::make_shared<VerticalLayoutSettings>();
  list->Init(scrollRect, itemPrefab, owner);
  return list;
}

const ScrollListOffsets& VerticalScrollList::Offsets() {
  // Catches a changed top padding, gap or count, but not a changed height; that needs Invalidate.
  if (!offsets_.valid(layout->paddingTop, layout->gap) || offsets_.count() != ItemCount()) {
    std::vector<float> sizes;
    sizes.reserve(_itemModels.size());
    for (const Model& m : _itemModels) sizes.push_back(m->height);
    offsets_.Build(sizes, layout->paddingTop, layout->gap);
  }
  return offsets_;
}

void VerticalScrollList::ResizeContent(UpdateData&) {
  offsets_.Invalidate();
  // With paddings 10 and 20, gap 5 and heights 100 and 50, the end offset is 170 and the content
  // height 170 - 5 + 20 = 185.
  const ScrollListOffsets& o = Offsets();
  // The sum of (height + gap) over the entries, less one gap, plus the paddings.
  const float height = o.StartOf(ItemCount()) - layout->gap + layout->paddingBottom;
  SetContentSize(viewportSize_.x, height);
}

void VerticalScrollList::Refresh(UpdateData& updateConfig, int& lastStartIndex) {
  const float contentHeight = ContentHeight();
  if (updateConfig.keepPaddingType == EKeepPaddingType::END) {
    // Keeps the distance to the end: growing from 1000 to 1200 with a render start of 300 moves
    // the content to 500.
    const float y = (contentHeight - updateConfig.tempLastContentRect.height) + contentRenderStartPos;
    SetContentPosition({ContentPosition().x, y});
  }
  float start = ContentPosition().y;
  if (start < 0)
    start = 0;
  else if (start > contentHeight - viewportSize_.y)
    start = contentHeight - viewportSize_.y;
  // Remembered for the next refresh that keeps the end.
  contentRenderStartPos = start;

  const ScrollListOffsets& o = Offsets();
  const int n = ItemCount();
  int i = o.FirstVisible(start);
  lastStartIndex = i;

  ShowingItems last;
  // The items shown so far become the stock for CreateItem; whatever is left after the loop is
  // recycled.
  last.swap(_showingItems);
  float position = o.StartOf(i);
  for (; i < n; ++i) {
    const Model& model = _itemModels[i];
    ScrollListItem* item = CreateItem(model, i, last);
    _showingItems.emplace_back(model, engine::Ref<ScrollListItem>(item));
    // Negative because y points up while the list runs down.
    PlaceItem(item, {0, -position});
    position += item->height() + layout->gap;
    // Tested after placing, so the entry crossing the bottom edge is still shown.
    if (position - start >= viewportSize_.y) break;
  }
  RecycleUselessItems(last);
}

// Copies the item's real height into its model and returns true only if it differed. The offsets
// are left alone here; ResizeContent invalidates them.
bool VerticalScrollList::AdjustmentItemSize(ScrollListItem* item) {
  if (item->index < 0 || item->index >= ItemCount()) return false;
  ScrollListItemModel& model = *_itemModels[item->index];
  const float h = item->height();
  if (h == model.height) return false;
  model.height = h;
  return true;
}

void VerticalScrollList::ScrollToItem(int index) {
  // For an empty list the upper bound would be -1, below the lower one, which clamp doesn't allow;
  // max raises it to 0.
  index = std::clamp(index, 0, std::max(ItemCount() - 1, 0));
  BaseScrollList::ScrollToPosition(engine::Vector2{0, Offsets().StartOf(index)});
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<VerticalScrollList>("", "VerticalScrollList")
      .Base<BaseScrollList>()
      .Constructor(
          [](ScrollRect* scrollRect, GameObject* itemPrefab, GameObject* owner, std::shared_ptr<VerticalLayoutSettings> l) {
            // Goes through Create so that script-made lists also get their layout and Init.
            return VerticalScrollList::Create(scrollRect, itemPrefab, owner, std::move(l));
          },
          {"scrollRect", "itemPrefab", "owner", "layoutSettings"})
      .Field("layout", &VerticalScrollList::layout)
      .Method("ScrollToPosition", Overload<float>(&VerticalScrollList::ScrollToPosition), {"position"})
      .Method("ScrollToPosition", [](VerticalScrollList& l, Vector2 p) { l.BaseScrollList::ScrollToPosition(p); },
              {"position"});
}
