#pragma once
// HorizontalScrollList: a recycled list in one row, scrolled right by moving
// the content to negative x; each entry keeps the width its item last had.
//
// Inserting or removing at or before the first visible entry keeps the
// visible entries on screen: the content moves by the change in width.
#include <memory>

#include "src/ui/BaseScrollList.h"
#include "src/ui/ScrollListOffsets.h"
#include "src/ui/HorizontalLayoutSettings.h"

class HorizontalScrollList : public BaseScrollList {
 public:
  // A list on `scrollRect` whose items are copies of `itemPrefab`; null
  // settings are the defaults.
  static std::shared_ptr<HorizontalScrollList> Create(engine::ScrollRect* scrollRect, engine::GameObject* itemPrefab,
                                                    engine::GameObject* owner,
                                                    std::shared_ptr<HorizontalLayoutSettings> layoutSettings = nullptr);

  std::shared_ptr<HorizontalLayoutSettings> layout;

  using BaseScrollList::ScrollToPosition;
  void ScrollToPosition(float position) { BaseScrollList::ScrollToPosition(engine::Vector2{position, 0}); }
  void ScrollToItem(int index) override;

 protected:
  void ResizeContent(UpdateData& updateConfig) override;
  void Refresh(UpdateData& updateConfig, int& lastStartIndex) override;
  bool AdjustmentItemSize(ScrollListItem* item) override;
  void OnModelsChanged() override { offsets_.Invalidate(); }

 private:
  const ScrollListOffsets& Offsets();
  ScrollListOffsets offsets_;
};
