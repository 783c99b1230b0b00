#pragma once
// GridScrollList: a recycled grid of cells of the item template's size, in
// rows (numbered row by row) or, under FIXED_ROW_COUNT, in columns (numbered
// column by column). Items are kept at the cell size.
//
// A grid with no columns or rows shows nothing: a viewport narrower than
// one cell, a constraint count below 1 or a cell without size.
#include <memory>
#include <vector>

#include "src/ui/BaseScrollList.h"
#include "src/ui/GridLayoutSettings.h"
#include "src/ui/GridPos.h"

class GridScrollList : public BaseScrollList {
 public:
  static std::shared_ptr<GridScrollList> Create(engine::ScrollRect* scrollRect, engine::GameObject* itemPrefab,
                                                engine::GameObject* owner,
                                                std::shared_ptr<GridLayoutSettings> layoutSettings = nullptr);

  std::shared_ptr<GridLayoutSettings> layout;
  int rowCount = 0;
  int colCount = 0;

  using BaseScrollList::ScrollToPosition;
  void ScrollToPosition(float x, float y) { BaseScrollList::ScrollToPosition(engine::Vector2{x, y}); }
  void ScrollToItem(int index) override;

  float bigW() const { return _bigW; }
  float bigH() const { return _bigH; }

 protected:
  void ResizeContent(UpdateData& updateConfig) override;
  void Refresh(UpdateData& updateConfig, int& lastStartIndex) override;
  bool AdjustmentItemSize(ScrollListItem* item) override;

 private:
  float _bigW = 0;
  float _bigH = 0;
};
