#pragma once
// VerticalScrollList: a recycled list in one column; each entry keeps the
// height its item last had, so items may differ in height.
//
// Inserting or removing at or before the first visible entry keeps the
// visible entries on screen: the content moves by the change in height.
#include <memory>

#include "src/ui/BaseScrollList.h"
#include "src/ui/ScrollListOffsets.h"
#include "src/ui/VerticalLayoutSettings.h"

class VerticalScrollList : public BaseScrollList {
 public:
  // A list on `scrollRect` whose items are copies of `itemPrefab`; null
  // settings are the defaults.
  static std::shared_ptr<VerticalScrollList> Create(engine::ScrollRect* scrollRect, engine::GameObject* itemPrefab,
                                                    engine::GameObject* owner,
                                                    std::shared_ptr<VerticalLayoutSettings> layoutSettings = nullptr);

  std::shared_ptr<VerticalLayoutSettings> layout;

  using BaseScrollList::ScrollToPosition;
  void ScrollToPosition(float position) { BaseScrollList::ScrollToPosition(engine::Vector2{0, position}); }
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
