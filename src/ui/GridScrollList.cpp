/*
 * Lays out a scrolling grid that keeps items only for the cells in view. ResizeContent turns the
 * entry count and layout settings into rowCount, colCount and the cell steps _bigW and _bigH, then
 * sizes the content. Refresh and ScrollToItem rely on those values, so it has to run before them
 * and again when the entries or the layout change. Refresh turns the scroll offset into a range of
 * GridPos cells, and hands the previously shown items on for reuse before recycling the rest.
 */
#include "src/ui/GridScrollList.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/ui/ScrollListItem.h"

namespace {

// The whole cells in `extent` (0 for a cell without size, never beyond int).
int GridCellsIn(float extent, float cell) {
  // Written as negated comparisons so that NaN also gives 0; the cap below keeps the cast to int
  // defined.
  if (!(cell > 0) || !(extent > 0)) return 0;
  const float n = std::trunc(extent / cell);
  return n >= 2e9f ? 2000000000 : static_cast<int>(n);
}

}  // namespace

std::shared_ptr<GridScrollList> GridScrollList::Create(engine::ScrollRect* scrollRect, engine::GameObject* itemPrefab,
                                                       engine::GameObject* owner,
                                                       std::shared_ptr<GridLayoutSettings> layoutSettings) {
  std::shared_ptr<GridScrollList> list(new GridScrollList());
  // The settings object is shared with the caller, not copied, so a FLEXIBLE layout's column count
  // is written into the caller's object too.
  list->layout = layoutSettings ? std::move(layoutSettings) : std::make_shared<GridLayoutSettings>();
  list->Init(scrollRect, itemPrefab, owner);
  return list;
}

void GridScrollList::ResizeContent(UpdateData&) {
  const GridLayoutSettings& l = *layout;
  _bigW = itemDefaultfSize_.x + l.gapX;
  _bigH = itemDefaultfSize_.y + l.gapY;
  const int n = ItemCount();
  rowCount = colCount = 0;
  float widthPart = 0;
  float heightPart = 0;
  switch (l.constraint) {
    case EGridConstraint::FLEXIBLE:
      // The last column needs no gap after it, hence the added gapX: a width of 320 with cells of
      // 100 and a gap of 10 gives 330 / 110 = 3 columns, where 320 / 110 would give 2.
      colCount = GridCellsIn(viewportSize_.x - l.paddingLeft - l.paddingRight + l.gapX, _bigW);
      layout->constraintCount = colCount;
      if (n >= 1 && colCount >= 1) {
        rowCount = (n - 1) / colCount + 1;
        heightPart = _bigH * static_cast<float>(rowCount) - l.gapY;
      }
      widthPart = viewportSize_.x - l.paddingLeft - l.paddingRight;
      break;
    case EGridConstraint::FIXED_COLUMN_COUNT:
      colCount = std::max(std::min(n, l.constraintCount), 0);
      widthPart = _bigW * static_cast<float>(colCount) - l.gapX;
      if (n >= 1 && colCount >= 1) {
        // Division rounded up: 7 entries in 3 columns give 6 / 3 + 1 = 3 rows.
        rowCount = (n - 1) / colCount + 1;
        heightPart = _bigH * static_cast<float>(rowCount) - l.gapY;
      }
      break;
    case EGridConstraint::FIXED_ROW_COUNT:
      rowCount = std::max(std::min(n, l.constraintCount), 0);
      heightPart = std::max(_bigH * static_cast<float>(rowCount) - l.gapY, 0.0f);
      if (n >= 1 && rowCount >= 1) {
        colCount = (n - 1) / rowCount + 1;
        widthPart = _bigW * static_cast<float>(colCount) - l.gapX;
      }
      break;
  }
  // With no columns or rows a part can be minus one gap; the clamps keep that from eating into the
  // padding.
  SetContentSize(l.paddingLeft + std::max(widthPart, 0.0f) + l.paddingRight,
                 std::max(heightPart, 0.0f) + l.paddingTop + l.paddingBottom);
}

void GridScrollList::Refresh(UpdateData&, int& lastStartIndex) {
  const engine::Vector2 p = ContentPosition();
  // Content moves left (negative x) and up (positive y) as the list scrolls. Being pulled past the
  // start counts as offset 0.
  const float sx = p.x <= 0 ? -p.x : 0;
  const float sy = std::max(p.y, 0.0f);
  const int n = ItemCount();
  const bool byColumn = layout->constraint == EGridConstraint::FIXED_ROW_COUNT;

  std::vector<GridPos> cells;
  lastStartIndex = 0;
  if (colCount >= 1 && rowCount >= 1 && _bigW > 0 && _bigH > 0) {
    const GridPos start(GridCellsIn(sx, _bigW), GridCellsIn(sy, _bigH), colCount, rowCount, _bigW, _bigH);
    lastStartIndex = start.index;
    // The end cell is inclusive, so a partly visible one is shown: offset 0, viewport 320 and step
    // 110 reach column 2. GridPos clamps it to the last column and row.
    const GridPos end(GridCellsIn(sx + viewportSize_.x, _bigW), GridCellsIn(sy + viewportSize_.y, _bigH), colCount,
                      rowCount, _bigW, _bigH);
    if (!byColumn) {
      for (int y = start.y; y <= end.y; ++y)
        for (int x = start.x; x <= end.x; ++x) {
          GridPos cell(x, y, colCount, rowCount, _bigW, _bigH);
          // Ends this row only. It matters in a partly filled last row, where 7 entries in 3
          // columns leave just index 6.
          if (cell.index < 0 || cell.index >= n) break;
          cells.push_back(cell);
        }
    } else {
      for (int x = start.x; x <= end.x; ++x)
        for (int y = start.y; y <= end.y; ++y) {
          GridPos cell(x, y, colCount, rowCount, _bigW, _bigH);
          // Fixed rows fill column by column: with 3 rows, column 1 and row 2 is entry 1 * 3 + 2 =
          // 5.
          cell.AxisFlip();
          if (cell.index < 0 || cell.index >= n) break;
          cells.push_back(cell);
        }
    }
  }

  // Swapping leaves _showingItems empty to be rebuilt in cell order, while CreateItem can draw on
  // the old items in last. Recycling must wait until the loop is done with them.
  ShowingItems last;
  last.swap(_showingItems);
  for (const GridPos& cell : cells) {
    const Model& model = _itemModels[cell.index];
    ScrollListItem* item = CreateItem(model, cell.index, last);
    _showingItems.emplace_back(model, engine::Ref<ScrollListItem>(item));
    PlaceItem(item, {cell.pixelX + layout->paddingLeft, -cell.pixelY - layout->paddingTop});
  }
  RecycleUselessItems(last);
}

// Forces the default size because the cell steps are computed from it; an item of another size
// would not fit its cell.
bool GridScrollList::AdjustmentItemSize(ScrollListItem* item) {
  if (item->width() != itemDefaultfSize_.x) item->set_width(itemDefaultfSize_.x);
  if (item->height() != itemDefaultfSize_.y) item->set_height(itemDefaultfSize_.y);
  return false;
}

void GridScrollList::ScrollToItem(int index) {
  float x = 0, y = 0;
  if (colCount > 0 && rowCount > 0) {
    // Reverses the numbering used by Refresh: with 3 fixed rows, entry 5 is column 5 / 3 = 1 and
    // row 5 % 3 = 2. The check above avoids dividing by zero in an empty grid.
    if (layout->constraint == EGridConstraint::FIXED_ROW_COUNT) {
      x = _bigW * static_cast<float>(index / rowCount);
      y = _bigH * static_cast<float>(index % rowCount);
    } else {
      x = _bigW * static_cast<float>(index % colCount);
      y = _bigH * static_cast<float>(index / colCount);
    }
  }
  BaseScrollList::ScrollToPosition(engine::Vector2{x + layout->paddingLeft, y + layout->paddingTop});
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GridScrollList>("", "GridScrollList")
      .Base<BaseScrollList>()
      .Constructor(
          [](ScrollRect* scrollRect, GameObject* itemPrefab, GameObject* owner, std::shared_ptr<GridLayoutSettings> l) {
            return GridScrollList::Create(scrollRect, itemPrefab, owner, std::move(l));
          },
          {"scrollRect", "itemPrefab", "owner", "layoutSettings"})
      .Field("layout", &GridScrollList::layout)
      .Field("rowCount", &GridScrollList::rowCount)
      .Field("colCount", &GridScrollList::colCount)
      .Method("ScrollToPosition", Overload<float, float>(&GridScrollList::ScrollToPosition), {"x", "y"})
      .Method("ScrollToPosition", [](GridScrollList& l, Vector2 p) { l.BaseScrollList::ScrollToPosition(p); },
              {"position"});
}
