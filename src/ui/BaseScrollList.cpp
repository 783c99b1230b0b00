/*
 * Keeps one model per data entry and supplies item objects for the entries a subclass wants shown.
 * The methods that change data edit _itemModels, call OnModelsChanged and set flags in
 * _updateData; Update takes those flags, lets the subclass's ResizeContent and Refresh do the
 * layout, then checks the shown items for new sizes. CreateItem and RecycleUselessItems move items
 * between the shown set and the pool. A list must already be owned by a shared_ptr when InitItem
 * runs, because that calls shared_from_this.
 */
#include "src/ui/BaseScrollList.h"

#include <algorithm>
#include <string>

#include "engine/core/Format.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/ObjectCopy.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/ui/ScrollListAdapter.h"
#include "src/ui/ScrollListItem.h"

// The scroll view's listener holds its own share of this flag, so it can still read it after the
// list is gone.
BaseScrollList::~BaseScrollList() { *following_ = false; }

void BaseScrollList::InitScrollView(engine::ScrollRect* scrollRect) {
  scrollRect_ = engine::Ref<engine::ScrollRect>(scrollRect);
  content_ = engine::Ref<engine::RectTransform>(scrollRect ? scrollRect->content() : nullptr);
}

// The scroll view has to be stored before InitItem, which takes the adapter and the value listener
// from it and gives up when it is null.
void BaseScrollList::Init(engine::ScrollRect* scrollRect, engine::GameObject* itemPrefab, engine::GameObject* owner) {
  InitScrollView(scrollRect);
  gameObject_ = engine::Ref<engine::GameObject>(owner);
  InitItem(itemPrefab);
}

// Meant to run once per list: each call adds another per-frame hook and another listener. A
// template without a RectTransform leaves the default item size as it was.
void BaseScrollList::InitItem(engine::GameObject* itemPrefab) {
  itemPrefab_ = engine::Ref<engine::GameObject>(itemPrefab);
  if (itemPrefab) {
    if (auto* rect = itemPrefab->GetComponent<engine::RectTransform>()) itemDefaultfSize_ = rect->rect().size();
    itemPrefab->SetActive(false);
  }
  scrollPos_ = {0, 1};
  engine::ScrollRect* view = scrollRect_.get();
  if (!view) {
    engine::Debug::LogError("BaseScrollList: no scroll view, the list shows nothing");
    return;
  }
  _proxy = engine::Ref<ScrollListAdapter>(view->GetComponent<ScrollListAdapter>());
  if (!_proxy) _proxy = engine::Ref<ScrollListAdapter>(view->gameObject()->AddComponent<ScrollListAdapter>());
  // The hook owns the list: it lives as long as its scroll view.
  std::shared_ptr<BaseScrollList> self = shared_from_this();
  _proxy->onUpdate.Add([self] { self->Update(); });
  *following_ = true;
  // Unlike the hook above, the listener holds the list weakly, so it adds no further owner.
  std::weak_ptr<BaseScrollList> weak = self;
  std::shared_ptr<bool> following = following_;
  view->onValueChanged().AddListener([weak, following](engine::Vector2 v) {
    if (!*following) return;
    if (auto list = weak.lock()) list->OnScroll(v);
  });
}

// Only the flag changes. Data, items and the hook remain, so a later Add still shows up through
// Update.
void BaseScrollList::Destroy() { *following_ = false; }

float BaseScrollList::ContentWidth() const { return content_ ? content_->rect().width : 0; }
float BaseScrollList::ContentHeight() const { return content_ ? content_->rect().height : 0; }

// Goes by the index stored in the item, which CreateItem sets, so the answer describes the last
// rebuild and not changes still pending.
bool BaseScrollList::CheckItemShowing(int index) const {
  for (const auto& [model, item] : _showingItems)
    if (item && item->index == index) return true;
  return false;
}

// Matches the entry itself, so it is right even before the next rebuild. With entry 3 shown and a
// new one inserted at 0, GetCellByIdx(4) finds the item although its index still reads 3.
ScrollListItem* BaseScrollList::GetCellByIdx(int idx) const {
  if (idx < 0 || idx >= ItemCount()) return nullptr;
  ScrollListItemModel* model = _itemModels[idx].get();
  for (const auto& [m, item] : _showingItems)
    if (m.get() == model) return item.get();
  return nullptr;
}

engine::Vector2 BaseScrollList::ContentPosition() const { return content_ ? content_->anchoredPosition() : engine::Vector2{}; }

void BaseScrollList::SetContentPosition(engine::Vector2 p) {
  if (content_) content_->set_anchoredPosition(p);
}

void BaseScrollList::PlaceItem(ScrollListItem* item, engine::Vector2 p) {
  if (item->rectTransform)
    item->rectTransform->set_anchoredPosition(p);
  else
    item->transform()->set_localPosition({p.x, p.y, 0});
}

// With content 1000 high, a viewport of 300 and an offset of 200, 500 remain below. An offset
// pulled past the start counts as 0, and content smaller than the viewport gives 0.
engine::Vector2 BaseScrollList::GetDistanceToEnd() const {
  const engine::Vector2 p = ContentPosition();
  return {std::max((ContentWidth() - viewportSize_.x) + std::min(p.x, 0.0f), 0.0f),
          std::max((ContentHeight() - viewportSize_.y) - std::max(p.y, 0.0f), 0.0f)};
}

bool BaseScrollList::IsTop(int ignoreOffset) const { return ContentPosition().y < ignoreOffset; }
// With content 1000 high, a viewport of 300 and ignoreOffset 10, this holds once the offset is
// past 690.
bool BaseScrollList::IsBottom(int ignoreOffset) const {
  return ContentPosition().y > ContentHeight() - viewportSize_.y - ignoreOffset;
}
bool BaseScrollList::IsLeft(int ignoreOffset) const { return -ContentPosition().x < ignoreOffset; }
bool BaseScrollList::IsRight(int ignoreOffset) const {
  return -ContentPosition().x > ContentWidth() - viewportSize_.x - ignoreOffset;
}

std::vector<engine::Value> BaseScrollList::GetDatasCopy() const {
  std::vector<engine::Value> out;
  out.reserve(_itemModels.size());
  for (const Model& m : _itemModels) out.push_back(m->data());
  return out;
}

// Takes positive distances right and down; x is negated on the way to the content. The limit comes
// from the content's present size, so entries added earlier in the same frame don't extend it yet.
// MoveToBottom relies on it: 100000000 becomes 700 for content 1000 high in a viewport of 300.
void BaseScrollList::ScrollToPosition(engine::Vector2 position) {
  // Clamped to the far end first, then to the start: a content shorter than
  // its viewport stays at the start.
  const float x = std::min(position.x, ContentWidth() - viewportSize_.x);
  const float y = std::min(position.y, ContentHeight() - viewportSize_.y);
  SetContentPosition({-std::max(x, 0.0f), std::max(y, 0.0f)});
  MarkDirty(false);
}

// The entry starts at the template's size; CheckItemsSize picks up a different one once its item
// is shown.
void BaseScrollList::Add(engine::Value data) {
  _itemModels.push_back(std::make_shared<ScrollListItemModel>(std::move(data), itemDefaultfSize_.x, itemDefaultfSize_.y));
  OnModelsChanged();
  MarkDirty(true);
}

void BaseScrollList::AddRange(const std::vector<engine::Value>& datas) {
  for (const engine::Value& d : datas)
    _itemModels.push_back(std::make_shared<ScrollListItemModel>(d, itemDefaultfSize_.x, itemDefaultfSize_.y));
  OnModelsChanged();
  MarkDirty(true);
}

// An index equal to the count is valid and appends.
void BaseScrollList::Insert(int index, engine::Value data) {
  if (index < 0 || index > ItemCount()) {
    engine::Debug::LogError(engine::Format("BaseScrollList.Insert: index {0} is outside 0..{1}", index, ItemCount()));
    return;
  }
  _itemModels.insert(_itemModels.begin() + index,
                     std::make_shared<ScrollListItemModel>(std::move(data), itemDefaultfSize_.x, itemDefaultfSize_.y));
  OnModelsChanged();
  // A change at or before the first index of the last refresh shifts what is in view, so the
  // subclass is told through END. With lastStartIndex_ 5, inserting at 5 passes END and at 6 NONE.
  MarkDirty(true, index <= lastStartIndex_ ? EKeepPaddingType::END : EKeepPaddingType::NONE);
}

void BaseScrollList::RemoveAt(int index) {
  if (index < 0 || index >= ItemCount()) {
    engine::Debug::LogError(engine::Format("BaseScrollList.RemoveAt: index {0} is outside 0..{1}", index, ItemCount() - 1));
    return;
  }
  _itemModels.erase(_itemModels.begin() + index);
  OnModelsChanged();
  MarkDirty(true, index <= lastStartIndex_ ? EKeepPaddingType::END : EKeepPaddingType::NONE);
}

// Removes the first equal entry and leaves further duplicates in place.
bool BaseScrollList::Remove(const engine::Value& data) {
  for (size_t i = 0; i < _itemModels.size(); ++i)
    if (ScrollListItemModel::DataEquals(_itemModels[i]->data(), data)) {
      RemoveAt(static_cast<int>(i));
      return true;
    }
  return false;
}

void BaseScrollList::SetItemCount(int count) {
  Clear();
  // A negative count would turn into a huge size_t here; clamped to 0 it leaves the list empty.
  _itemModels.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 1; i <= count; ++i)
    _itemModels.push_back(
        std::make_shared<ScrollListItemModel>(engine::Value(static_cast<int64_t>(i)), itemDefaultfSize_.x, itemDefaultfSize_.y));
  OnModelsChanged();
  MarkDirty(true);
}

void BaseScrollList::Clear() {
  // Drops a padding request that referred to the old entries; MarkDirty at the end sets the other
  // two flags again.
  _updateData.Reset();
  // Both item lists are emptied first: CreateItem puts items under the content, so the loop below
  // collects the same objects again and would otherwise pool some twice.
  _recycledItems.clear();
  _showingItems.clear();
  _itemModels.clear();
  OnModelsChanged();
  if (content_) {
    // Every child is an item: all of them go to the pool, whatever its limit.
    for (const engine::Ref<engine::Transform>& child : content_->transform()->children()) {
      engine::GameObject* go = child ? child->gameObject() : nullptr;
      if (!go || go->IsPendingDestroy()) continue;
      auto* item = go->GetComponent<ScrollListItem>();
      if (!item) item = go->AddComponent<ScrollListItem>();
      go->SetActive(false);
      // The item keeps its old index and data, so CreateItem can give it back to an equal entry at
      // the same index.
      _recycledItems.push_back(engine::Ref<ScrollListItem>(item));
    }
  }
  MarkDirty(true);
}

void BaseScrollList::OnScroll(engine::Vector2) { MarkDirty(false); }

// Requests add up until Update takes them: a later call with false or NONE doesn't cancel an
// earlier one.
void BaseScrollList::MarkDirty(bool isResizeContent, EKeepPaddingType keepPaddingType) {
  _updateData.isRefresh = true;
  if (isResizeContent) _updateData.isResizeContent = true;
  if (keepPaddingType != EKeepPaddingType::NONE) _updateData.keepPaddingType = keepPaddingType;
}

// A new size is only stored here; it doesn't mark the list dirty by itself. Without a viewport the
// last size stays.
void BaseScrollList::UpdateViewportSize() {
  engine::RectTransform* viewport = scrollRect_ ? scrollRect_->viewport() : nullptr;
  if (!viewport) return;
  const engine::Vector2 size = viewport->rect().size();
  if (size.x != viewportSize_.x || size.y != viewportSize_.y) viewportSize_ = size;
}

void BaseScrollList::Update() {
  if (!scrollRect_ || !content_) return;
  // Taken and cleared before the work starts, so changes made by callbacks during this update are
  // kept for the next one instead of being wiped.
  UpdateData copy = _updateData;
  _updateData.Reset();
  UpdateViewportSize();
  if (viewportSize_.x == 0 && viewportSize_.y == 0) {
    // No layout yet: try again next frame.
    _updateData.isRefresh = true;
    _updateData.isResizeContent = true;
    return;
  }
  if (copy.isResizeContent) {
    // Saved before ResizeContent changes the rect, so the subclass can compare old and new
    // extents.
    copy.tempLastContentRect = content_->rect();
    ResizeContent(copy);
    onRebuildContent.Invoke();
  }
  if (copy.isRefresh) {
    // The member keeps its old value until Refresh returns, so an Insert or RemoveAt made from a
    // callback meanwhile compares with the previous start.
    int start = lastStartIndex_;
    Refresh(copy, start);
    lastStartIndex_ = start;
    onRefresh.Invoke();
  }
  // Runs even when nothing was dirty, so an item resized outside a render callback is noticed too.
  CheckItemsSize();
}

// Doesn't stop at the first change: each shown item goes through AdjustmentItemSize, so several
// new sizes share one relayout. The flags set here are picked up by the next Update.
void BaseScrollList::CheckItemsSize() {
  bool changed = false;
  for (const auto& [model, item] : _showingItems)
    if (item && AdjustmentItemSize(item.get())) changed = true;
  if (changed) {
    OnModelsChanged();
    _updateData.isRefresh = true;
    _updateData.isResizeContent = true;
  }
}

void BaseScrollList::SetContentSize(float x, float y) {
  if (!content_) return;
  content_->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, x);
  content_->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, y);
}

// Tries the cheapest source first and clones the template last. Taking a match out of
// lastShowingItems leaves there the items no entry has claimed, which suits RecycleUselessItems.
ScrollListItem* BaseScrollList::CreateItem(const Model& model, int dataIdx, ShowingItems& lastShowingItems) {
  // 1. Still shown for this very entry: untouched.
  for (auto it = lastShowingItems.begin(); it != lastShowingItems.end(); ++it) {
    if (it->first != model) continue;
    if (it->second && it->second->index == dataIdx) {
      ScrollListItem* same = it->second.get();
      lastShowingItems.erase(it);
      return same;
    }
    // The entry is the same but its index has moved, for instance from 3 to 4 after an insert
    // before it. Its item stays in lastShowingItems and the entry is served from the pool or by a
    // new item.
    break;
  }
  ScrollListItem* item = nullptr;
  if (!_recycledItems.empty()) {
    // 2. A pooled item that still shows this entry only comes back.
    for (size_t k = _recycledItems.size(); k-- > 0;) {
      ScrollListItem* pooled = _recycledItems[k].get();
      if (pooled && pooled->index == dataIdx && ScrollListItemModel::DataEquals(pooled->data, model->data())) {
        _recycledItems.erase(_recycledItems.begin() + static_cast<long>(k));
        pooled->gameObject()->SetActive(true);
        // The callbacks still run, but isFresh false tells them that the item already holds this
        // data.
        RenderItem(pooled, model->data(), false);
        return pooled;
      }
    }
    // Else the oldest pooled item takes the entry.
    while (!_recycledItems.empty() && !item) {
      // Taking the oldest leaves recently hidden items in the pool longest, where the search above
      // may still match them. References that yield null are dropped on the way.
      item = _recycledItems.front().get();
      _recycledItems.erase(_recycledItems.begin());
    }
    // Called while the item still carries its previous index and data, so listeners can let go of
    // what belonged to the old entry.
    if (item) onItemBeforeReuse.Invoke(item);
  }
  if (!item) {
    // 3. A new item from the template.
    engine::Ref<engine::GameObject> go =
        engine::ObjectCopy::Instantiate(itemPrefab_.get(), content_ ? content_->transform() : nullptr);
    // With nothing cloned, a bare object stands in, and the steps below give it the components an
    // item needs.
    if (!go) go = engine::GameObject::Create("item");
    if (content_ && go->transform()->parent() != content_->transform())
      go->transform()->SetParent(content_->transform(), false);
    if (!go->activeSelf()) go->SetActive(true);
    item = go->GetComponent<ScrollListItem>();
    if (!item) item = go->AddComponent<ScrollListItem>();
    if (!item->rectTransform) item->rectTransform = engine::RectTransform::Ensure(go.raw());
    item->rectTransform->set_anchorMin({0, 1});
    item->rectTransform->set_anchorMax({0, 1});
    item->rectTransform->set_pivot({0, 1});
  }
  // 4. Given the entry.
  engine::GameObject* go = item->gameObject();
  go->set_name("item_" + std::to_string(dataIdx));
  // Index, data and size are set before RenderItem, so the callbacks see the new entry and a size
  // they choose isn't overwritten here.
  item->index = dataIdx;
  item->data = model->data();
  item->set_width(model->width);
  item->set_height(model->height);
  if (!go->activeSelf()) go->SetActive(true);
  RenderItem(item, model->data(), true);
  return item;
}

// The data argument isn't passed on: callbacks receive the item alone and read its data and
// isFresh, so both must be set before the call.
void BaseScrollList::RenderItem(ScrollListItem* item, const engine::Value&, bool isFresh) {
  item->isFresh = isFresh;
  onRenderItem.Invoke(item);
}

// Fills the pool up to the limit and destroys the rest: with a limit of 10 and 8 pooled, five
// useless items give two pooled and three destroyed. A limit of 0 turns pooling off here.
void BaseScrollList::RecycleUselessItems(ShowingItems& uselessItems) {
  for (auto& [model, item] : uselessItems) {
    if (!item) continue;
    if (static_cast<int>(_recycledItems.size()) < recycleCountLimit) {
      item->gameObject()->SetActive(false);
      _recycledItems.push_back(item);
    } else {
      engine::Object::Destroy(item->gameObject());
    }
  }
  uselessItems.clear();
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<BaseScrollList::EKeepPaddingType>("BaseScrollList", "EKeepPaddingType")
      .Member("NONE", BaseScrollList::EKeepPaddingType::NONE)
      .Member("START", BaseScrollList::EKeepPaddingType::START)
      .Member("END", BaseScrollList::EKeepPaddingType::END);
  ClassBuilder<BaseScrollList>("", "BaseScrollList")
      .Base<IScrollList>()
      .Field("recycleCountLimit", &BaseScrollList::recycleCountLimit)
      .Property("gameObject", &BaseScrollList::gameObject)
      .Property("itemPrefab", &BaseScrollList::itemPrefab)
      .Property("content", &BaseScrollList::content)
      .Property("itemDefaultfSize", &BaseScrollList::itemDefaultfSize)
      .Property("viewportSize", &BaseScrollList::viewportSize)
      .Property("lastStartIndex", &BaseScrollList::lastStartIndex)
      .Method("InitScrollView", &BaseScrollList::InitScrollView, {"scrollRect"})
      .Method("SetOwner", &BaseScrollList::SetOwner, {"owner"})
      .Method("SetOnRenderItem", &BaseScrollList::SetOnRenderItem, {"cb"})
      .Method("SetOnRebuildContent", &BaseScrollList::SetOnRebuildContent, {"cb"})
      .Method("SetOnRefresh", &BaseScrollList::SetOnRefresh, {"cb"})
      .Method("SetItemCount", &BaseScrollList::SetItemCount, {"count"})
      .Method("GetCellByIdx", &BaseScrollList::GetCellByIdx, {"idx"})
      .Method("MoveToTop", &BaseScrollList::MoveToTop)
      .Method("MoveToLeft", &BaseScrollList::MoveToLeft)
      .Method("MoveToBottom", &BaseScrollList::MoveToBottom)
      .Method("MoveToRight", &BaseScrollList::MoveToRight)
      .Method("IsTop", &BaseScrollList::IsTop, {Arg("ignoreOffset", int64_t{0})})
      .Method("IsBottom", &BaseScrollList::IsBottom, {Arg("ignoreOffset", int64_t{0})})
      .Method("IsLeft", &BaseScrollList::IsLeft, {Arg("ignoreOffset", int64_t{0})})
      .Method("IsRight", &BaseScrollList::IsRight, {Arg("ignoreOffset", int64_t{0})})
      .Method("Destroy", &BaseScrollList::Destroy);
}
