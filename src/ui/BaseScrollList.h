#pragma once
// BaseScrollList: what the three recycled scroll lists share. A list of
// data entries is shown in a scroll view, but only the entries inside the
// viewport have item objects; items that scroll out are deactivated and
// pooled (at most recycleCountLimit), and items whose entry did not change
// stay as they are, without a render call.
//
// Coordinates: the item template, the items and the content are anchored
// at their top-left corner; y grows upward, so items sit at negative y below
// the content's top. The content's anchored position is the scroll offset:
// its y grows as the view scrolls down, its x goes negative as it scrolls
// right.
//
// Changes to the data or the scroll position only mark the list dirty; the
// adapter on the scroll view's object runs Update once per frame after all
// per-frame updates, so any number of changes in a frame cost one resize and
// one rebuild. A render callback may resize its item; the list takes the
// new size into its entry and lays out again on the next frame.
//
// Lists are made by their Create functions and shared: the adapter's
// per-frame hook holds each one, so a list lives as long as its scroll view.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "src/ui/IScrollList.h"
#include "src/ui/ScrollListAdapter.h"
#include "src/ui/ScrollListCallbacks.h"
#include "src/ui/ScrollListItem.h"
#include "src/ui/ScrollListItemModel.h"

namespace engine {
class RectTransform;
}


class BaseScrollList : public IScrollList, public std::enable_shared_from_this<BaseScrollList> {
 public:
  enum class EKeepPaddingType { NONE = 0, START = 1, END = 2 };
  // The work pending for the next frame.
  struct UpdateData {
    bool isResizeContent = false;
    bool isRefresh = false;
    EKeepPaddingType keepPaddingType = EKeepPaddingType::NONE;
    engine::Rect tempLastContentRect;
    void Reset() {
      isResizeContent = false;
      isRefresh = false;
      keepPaddingType = EKeepPaddingType::NONE;
    }
  };
  using Model = std::shared_ptr<ScrollListItemModel>;
  // The items shown, by entry, in the order they were placed. The entry is
  // held, not pointed to: one removed while shown stays alive until the next
  // rebuild, so a new entry can't take its address and pass for it.
  using ShowingItems = std::vector<std::pair<Model, engine::Ref<ScrollListItem>>>;

  ~BaseScrollList() override;

  int recycleCountLimit = 10;

  void InitScrollView(engine::ScrollRect* scrollRect);
  void SetOwner(engine::GameObject* owner) { gameObject_ = engine::Ref<engine::GameObject>(owner); }
  engine::GameObject* gameObject() const { return gameObject_.get(); }
  engine::GameObject* itemPrefab() const { return itemPrefab_.get(); }
  engine::RectTransform* content() const { return content_.get(); }
  engine::Vector2 itemDefaultfSize() const { return itemDefaultfSize_; }
  engine::Vector2 viewportSize() const { return viewportSize_; }
  engine::Vector2 scrollPos() const { return scrollPos_; }
  int lastStartIndex() const { return lastStartIndex_; }
  const UpdateData& updateData() const { return _updateData; }
  const std::vector<Model>& itemModels() const { return _itemModels; }
  const ShowingItems& showingItems() const { return _showingItems; }
  const std::vector<engine::Ref<ScrollListItem>>& recycledItems() const { return _recycledItems; }

  // IScrollList.
  engine::ScrollRect* scrollRect() const override { return scrollRect_.get(); }
  int ItemCount() const override { return static_cast<int>(_itemModels.size()); }
  float ContentWidth() const override;
  float ContentHeight() const override;
  bool CheckItemShowing(int index) const override;
  int AddOnRenderItem(std::function<void(ScrollListItem*)> cb) override { return onRenderItem.Add(std::move(cb)); }
  bool RemoveOnRenderItem(int id) override { return onRenderItem.Remove(id); }
  int AddOnRebuildContent(std::function<void()> cb) override { return onRebuildContent.Add(std::move(cb)); }
  bool RemoveOnRebuildContent(int id) override { return onRebuildContent.Remove(id); }
  int AddOnRefresh(std::function<void()> cb) override { return onRefresh.Add(std::move(cb)); }
  bool RemoveOnRefresh(int id) override { return onRefresh.Remove(id); }
  int AddOnItemBeforeReuse(std::function<void(ScrollListItem*)> cb) override {
    return onItemBeforeReuse.Add(std::move(cb));
  }
  bool RemoveOnItemBeforeReuse(int id) override { return onItemBeforeReuse.Remove(id); }
  engine::Vector2 GetDistanceToEnd() const override;
  std::vector<engine::Value> GetDatasCopy() const override;
  void ScrollToPosition(engine::Vector2 position) override;
  void AddRange(const std::vector<engine::Value>& datas) override;
  void Add(engine::Value data) override;
  void Insert(int index, engine::Value data) override;
  bool Remove(const engine::Value& data) override;
  void RemoveAt(int index) override;
  void Clear() override;

  // Replace every callback of the event with `cb`.
  void SetOnRenderItem(std::function<void(ScrollListItem*)> cb) { onRenderItem.Set(std::move(cb)); }
  void SetOnRebuildContent(std::function<void()> cb) { onRebuildContent.Set(std::move(cb)); }
  void SetOnRefresh(std::function<void()> cb) { onRefresh.Set(std::move(cb)); }

  // Clear, then the entries 1, 2, ..., count (integers).
  void SetItemCount(int count);
  // The shown item of entry `idx`; null if it is not shown.
  ScrollListItem* GetCellByIdx(int idx) const;

  void MoveToTop() { ScrollToPosition({0, 0}); }
  void MoveToLeft() { ScrollToPosition({0, 0}); }
  void MoveToBottom() { ScrollToPosition({0, 100000000}); }
  void MoveToRight() { ScrollToPosition({100000000, 0}); }
  bool IsTop(int ignoreOffset) const;
  bool IsBottom(int ignoreOffset) const;
  bool IsLeft(int ignoreOffset) const;
  bool IsRight(int ignoreOffset) const;

  // The per-frame work (the adapter calls it).
  void Update();
  // Stops following the scroll view's value changes (the per-frame hook stays).
  void Destroy();

 protected:
  BaseScrollList() = default;
  // Stores the scroll view, its content and the owner, then sets up the template.
  void Init(engine::ScrollRect* scrollRect, engine::GameObject* itemPrefab, engine::GameObject* owner);
  void InitItem(engine::GameObject* itemPrefab);

  void OnScroll(engine::Vector2 v);
  void MarkDirty(bool isResizeContent, EKeepPaddingType keepPaddingType = EKeepPaddingType::NONE);
  void UpdateViewportSize();
  virtual void ResizeContent(UpdateData& updateConfig) = 0;
  virtual void Refresh(UpdateData& updateConfig, int& lastStartIndex) = 0;
  void CheckItemsSize();
  virtual bool AdjustmentItemSize(ScrollListItem* item) = 0;
  void SetContentSize(float x, float y);
  // The item for entry `dataIdx`: the one that showed it last time (taken
  // out of `lastShowingItems`, no render call), a pooled one, or a new one.
  ScrollListItem* CreateItem(const Model& model, int dataIdx, ShowingItems& lastShowingItems);
  void RenderItem(ScrollListItem* item, const engine::Value& data, bool isFresh);
  void RecycleUselessItems(ShowingItems& uselessItems);
  // The scroll offset: the content's position from the viewport's top-left
  // corner (its anchored position, which is its local position when the
  // viewport's pivot is that corner, as scroll views are set up; the anchored
  // position holds for any pivot).
  engine::Vector2 ContentPosition() const;
  void SetContentPosition(engine::Vector2 p);
  // An item's place below the content's top-left corner.
  static void PlaceItem(ScrollListItem* item, engine::Vector2 p);
  // A change to the entries' sizes or number (the linear lists keep running sums).
  virtual void OnModelsChanged() {}

  UpdateData _updateData;
  engine::Ref<engine::ScrollRect> scrollRect_;
  engine::Ref<engine::RectTransform> content_;
  engine::Ref<engine::GameObject> gameObject_;
  engine::Ref<engine::GameObject> itemPrefab_;
  engine::Vector2 itemDefaultfSize_;
  engine::Vector2 viewportSize_;
  engine::Vector2 scrollPos_;
  std::vector<Model> _itemModels;
  ScrollListCallbacks<ScrollListItem*> onItemBeforeReuse;
  ScrollListCallbacks<ScrollListItem*> onRenderItem;
  ScrollListCallbacks<> onRebuildContent;
  ScrollListCallbacks<> onRefresh;
  float contentRenderStartPos = 0;
  ShowingItems _showingItems;
  std::vector<engine::Ref<ScrollListItem>> _recycledItems;
  engine::Ref<ScrollListAdapter> _proxy;
  int lastStartIndex_ = 0;

 private:
  // Tells the scroll view's listener whether this list still follows it
  // (its event can't remove one listener).
  std::shared_ptr<bool> following_ = std::make_shared<bool>(false);
};
