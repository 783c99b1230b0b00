/*
 * Drives the vertical, horizontal and grid scroll lists on a real scroll view and checks which
 * entries get items, where those items sit and when they are rendered again. The fixture builds
 * the view, content and template; each test then creates a list, changes its data or scroll
 * position, and steps the world, because items are built and recycled in the next frame and not in
 * the call itself. Scroll calls move the content at once, so positions can be checked without a
 * step. Items that leave the view go to a pool and are reused from there, which the tests follow
 * through render counts, the content's child count and the pool itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/world/World.h"
#include "src/ui/ComVerticalScrollList.h"
#include "src/ui/GridScrollList.h"
#include "src/ui/HorizontalScrollList.h"
#include "src/ui/ScrollListItem.h"
#include "src/ui/VerticalScrollList.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::RectTransform;
using engine::Vector2;

// A scroll view of `view` size with a top-left anchored content, and an item
// template of `cell` size outside the content.
class ScrollListTest : public ::testing::Test {
 protected:
  // Must run before a list is created, as it sets scroll_, content_ and prefab_, which the tests
  // pass on. Most tests use a 500 high view with cells of 100, so five entries fill it exactly.
  void Build(Vector2 view, Vector2 cell) {
    root_ = GameObject::Create("View");
    auto* viewRect = RectTransform::Ensure(root_.raw());
    viewRect->set_sizeDelta(view);
    scroll_ = root_->AddComponent<engine::ScrollRect>();
    Ref<GameObject> content = GameObject::Create("Content");
    content->transform()->SetParent(root_->transform(), false);
    content_ = RectTransform::Ensure(content.raw());
    // With anchors and pivot at the top left, scrolling down by 100 gives the content an anchored
    // y of +100, while entry 3 inside it sits at y -300.
    content_->set_anchorMin({0, 1});
    content_->set_anchorMax({0, 1});
    content_->set_pivot({0, 1});
    content_->set_sizeDelta({view.x, 0});
    content_->set_anchoredPosition({0, 0});
    scroll_->set_content(content_);
    // Without inertia and with unrestricted movement the scroll rect doesn't shift the content by
    // itself, so the exact positions checked by the tests come from the list.
    scroll_->set_inertia(false);
    scroll_->set_movementType(engine::ScrollRect::MovementType::Unrestricted);
    prefab_ = GameObject::Create("Template");
    // The template hangs under the view and not under the content, so ContentChildren counts only
    // items made by the list.
    prefab_->transform()->SetParent(root_->transform(), false);
    RectTransform::Ensure(prefab_.raw())->set_sizeDelta(cell);
  }
  // Counts render calls per entry index.
  void Watch(BaseScrollList& list) {
    // onRender_ is looked up at each call, so a test may set it after Watch. It runs once the
    // render has been counted.
    list.SetOnRenderItem([this](ScrollListItem* item) {
      ++renders_;
      rendered_.push_back(item->index);
      if (onRender_) onRender_(item);
    });
  }
  int ContentChildren() const { return content_->transform()->childCount(); }
  // The indices come out in the order in which showingItems iterates. The tests compare them with
  // ascending lists, so they also check that this order follows the entries.
  std::vector<int> Shown(const BaseScrollList& list) const {
    std::vector<int> out;
    for (const auto& [model, item] : list.showingItems()) out.push_back(item->index);
    return out;
  }
  float ItemY(const BaseScrollList& list, int index) const {
    // GetCellByIdx gives null for an entry that has no item, so the index must be one that is
    // showing.
    return list.GetCellByIdx(index)->rectTransform->anchoredPosition().y;
  }

  engine::World world_;
  Ref<GameObject> root_;
  Ref<GameObject> prefab_;
  engine::ScrollRect* scroll_ = nullptr;
  RectTransform* content_ = nullptr;
  int renders_ = 0;
  std::vector<int> rendered_;
  std::function<void(ScrollListItem*)> onRender_;
};

TEST_F(ScrollListTest, SetItemCountNumbersTheEntriesFromOne) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  list->SetItemCount(3);
  ASSERT_EQ(list->ItemCount(), 3);
  std::vector<engine::Value> data = list->GetDatasCopy();
  // The generated data are int64 values counting from 1, while entry indices count from 0: entry 0
  // holds 1 and entry 2 holds 3.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*data[i].GetIf<int64_t>(), i + 1);
  EXPECT_FALSE(prefab_->activeSelf());
  EXPECT_EQ(ContentChildren(), 0) << "nothing is built before the next frame";
}

TEST_F(ScrollListTest, OnlyTheEntriesInTheViewportGetItems) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  for (int i = 0; i < 100; ++i) list->Add(engine::Value(static_cast<int64_t>(i)));
  world_.StepFrames(1);
  // The view covers 0 to 500. Entry 4 ends at 500 and is in; entry 5 starts exactly at 500 and is
  // not, so an entry that only touches the bottom edge gets no item.
  EXPECT_EQ(ContentChildren(), 5);
  EXPECT_EQ(renders_, 5);
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list->GetCellByIdx(3)->gameObject()->name(), "item_3");
  EXPECT_FLOAT_EQ(ItemY(*list, 3), -300);
  EXPECT_FLOAT_EQ(list->ContentHeight(), 10000);
  EXPECT_EQ(list->GetCellByIdx(5), nullptr);
  // An index past the last entry, 99, gives null just like entry 5, which exists but is out of
  // view.
  EXPECT_EQ(list->GetCellByIdx(100), nullptr);
  world_.StepFrames(3);
  EXPECT_EQ(renders_, 5) << "nothing changed, nothing rendered";
}

TEST_F(ScrollListTest, ScrollingRecyclesWithoutRenderingKeptItems) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  int reused = 0;
  list->AddOnItemBeforeReuse([&](ScrollListItem*) { ++reused; });
  list->SetItemCount(100);
  world_.StepFrames(1);
  ASSERT_EQ(renders_, 5);

  // Entry 0 still touches the top at 100: only entry 5 is new (no pool yet).
  rendered_.clear();
  // The view now covers 100 to 600. Entry 0 ends at 100 and still counts, unlike an entry touching
  // the bottom edge, so entries 0 to 5 are showing.
  list->ScrollToPosition(100.0f);
  world_.StepFrames(1);
  EXPECT_EQ(rendered_, (std::vector<int>{5}));
  EXPECT_EQ(ContentChildren(), 6);
  EXPECT_TRUE(list->recycledItems().empty());

  // Entry 0 leaves: entry 6 needs a new item, as the pool is filled only after.
  rendered_.clear();
  list->ScrollToPosition(200.0f);
  world_.StepFrames(1);
  EXPECT_EQ(rendered_, (std::vector<int>{6}));
  EXPECT_EQ(ContentChildren(), 7);
  ASSERT_EQ(list->recycledItems().size(), 1u);
  EXPECT_FALSE(list->recycledItems()[0]->gameObject()->activeSelf());
  EXPECT_EQ(reused, 0);

  // From now on each step reuses the pooled item.
  for (int step = 3; step < 10; ++step) {
    rendered_.clear();
    // At step 3 the view covers 300 to 800. Entry 2 touches the top, so entries 2 to 7 show and
    // only 7 is new. It takes the item pooled one step earlier, and the item of entry 1 then goes
    // to the pool, which keeps the child count at 7.
    list->ScrollToPosition(100.0f * static_cast<float>(step));
    world_.StepFrames(1);
    EXPECT_EQ(rendered_, (std::vector<int>{step + 4})) << step;
    EXPECT_EQ(list->lastStartIndex(), step - 1);
  }
  EXPECT_EQ(ContentChildren(), 7);
  // One reuse for each of the steps 3 to 9.
  EXPECT_EQ(reused, 7);
  EXPECT_TRUE(list->GetCellByIdx(12)->isFresh);
  EXPECT_EQ(list->GetCellByIdx(12)->gameObject()->name(), "item_12");
  EXPECT_FLOAT_EQ(ItemY(*list, 12), -1200);
}

TEST_F(ScrollListTest, APooledItemStillShowingItsEntryComesBackNotFresh) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(100);
  world_.StepFrames(1);
  // The view covers 300 to 800, so entries 2 to 7 show.
  list->ScrollToPosition(300.0f);  // entries 0..1 leave for the pool
  world_.StepFrames(1);
  ScrollListItem* zero = nullptr;
  for (auto& pooled : list->recycledItems())
    if (pooled->index == 0) zero = pooled.get();
  ASSERT_NE(zero, nullptr);
  rendered_.clear();
  list->MoveToTop();
  world_.StepFrames(1);
  // The same item object must return for entry 0, and isFresh is false because it still holds that
  // entry. In the scrolling test above, an item that took over another entry is fresh.
  EXPECT_EQ(list->GetCellByIdx(0), zero);
  EXPECT_FALSE(zero->isFresh);
  EXPECT_TRUE(zero->gameObject()->activeSelf());
}

// An entry replaced in one frame (removed, and a new one put at its index)
// is a new entry: its item is rendered with the new data, even where the new
// entry happens to take the removed one's place in memory.
TEST_F(ScrollListTest, AnEntryReplacedInOneFrameIsRenderedAfresh) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->AddRange({engine::Value("a"), engine::Value("b"), engine::Value("c")});
  world_.StepFrames(1);
  // Several rounds give the allocator repeated chances to put the new entry at the address of the
  // removed one.
  for (int round = 0; round < 3; ++round) {
    const std::string next = "new " + std::to_string(round);
    list->RemoveAt(1);
    list->Insert(1, engine::Value(next));
    EXPECT_EQ(list->GetCellByIdx(1), nullptr) << "the new entry has no item before the next frame";
    rendered_.clear();
    world_.StepFrames(1);
    ScrollListItem* item = list->GetCellByIdx(1);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->data.GetIf<std::string>(), nullptr);
    EXPECT_EQ(*item->data.GetIf<std::string>(), next);
    // Entry "c" moves from index 2 to 1 and back within the frame. It keeps its item and is not
    // rendered again.
    EXPECT_EQ(rendered_, (std::vector<int>{1})) << "round " << round;
  }
}

TEST_F(ScrollListTest, ThePoolKeepsTenAndDestroysTheRest) {
  Build({300, 1300}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(13);
  world_.StepFrames(1);
  ASSERT_EQ(ContentChildren(), 13);
  // 12 entries go: 10 items are pooled, 2 destroyed.
  for (int i = 0; i < 12; ++i) list->RemoveAt(0);
  world_.StepFrames(2);
  EXPECT_EQ(list->recycledItems().size(), 10u);
  EXPECT_EQ(ContentChildren(), 11);
  EXPECT_EQ(list->showingItems().size(), 1u);

  // Clear pools every child, whatever the limit; a rebuild then destroys surplus.
  list->Clear();
  // The 10 items already pooled plus the one that was showing.
  EXPECT_EQ(list->recycledItems().size(), 11u);
  for (auto& pooled : list->recycledItems()) EXPECT_FALSE(pooled->gameObject()->activeSelf());
}

TEST_F(ScrollListTest, InsertingBeforeTheFirstVisibleEntryKeepsTheViewOnItsEntries) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(50);
  world_.StepFrames(1);
  // The view covers 1000 to 1500: entry 9 ends at 1000 and still counts, entry 15 starts at 1500
  // and doesn't. Entries 9 to 14 show.
  list->ScrollToPosition(1000.0f);
  world_.StepFrames(1);
  ASSERT_EQ(list->lastStartIndex(), 9);
  const auto before = Shown(*list);

  list->Insert(0, engine::Value("new"));
  list->Insert(5, engine::Value("new too"));
  world_.StepFrames(1);
  EXPECT_FLOAT_EQ(list->ContentHeight(), 5200);
  // Both inserts lie above the first visible entry, so the content moves by their two heights,
  // from 1000 to 1200. Without that shift the view would jump back by two entries.
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 1200);
  // The same data are on screen, now two entries further down.
  std::vector<int> after = Shown(*list);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + 2);

  // After the view, nothing moves.
  list->Insert(40, engine::Value("late"));
  world_.StepFrames(1);
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 1200);
}

TEST_F(ScrollListTest, ARenderCallbackThatResizesTheItemLaysOutAgainNextFrame) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  onRender_ = [](ScrollListItem* item) {
    // Entry 1 becomes 250 high only while it is being rendered, after the content height has been
    // worked out with the template's 100 for each entry.
    if (item->index == 1) item->set_height(250);
  };
  int rebuilds = 0;
  list->AddOnRebuildContent([&] { ++rebuilds; });
  list->SetItemCount(10);
  world_.StepFrames(1);
  EXPECT_EQ(rebuilds, 1);
  // Still ten times 100: the new height enters the total only with the next rebuild.
  EXPECT_FLOAT_EQ(list->ContentHeight(), 1000);
  // The item below already sits under the taller one.
  EXPECT_FLOAT_EQ(ItemY(*list, 2), -350);
  // Entry 1 ends at 350, so entry 3 starts at 450 and is in view, while entry 4 would start at
  // 550, below the 500 high view.
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, 3}));

  world_.StepFrames(1);
  EXPECT_EQ(rebuilds, 2);
  // Nine entries of 100 and one of 250.
  EXPECT_FLOAT_EQ(list->ContentHeight(), 1150);
  EXPECT_FLOAT_EQ(list->itemModels()[1]->height, 250);
  world_.StepFrames(2);
  EXPECT_EQ(rebuilds, 2) << "settled";
}

TEST_F(ScrollListTest, ScrollToItemClampsToTheList) {
  Build({300, 500}, {300, 100});
  auto settings = std::make_shared<VerticalLayoutSettings>();
  settings->paddingTop = 10;
  settings->gap = 5;
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw(), settings);
  Watch(*list);
  list->SetItemCount(10);
  world_.StepFrames(1);
  // Each entry takes 100 plus a gap of 5, but no gap follows the last one, so the total is 1055.
  EXPECT_FLOAT_EQ(list->ContentHeight(), 10 + 10 * 105 - 5);
  list->ScrollToItem(-5);  // the first entry, below the padding
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 10);
  // The content stands at 10. A tolerance of 11 accepts that and one of 10 doesn't, so the
  // distance must be strictly less than the tolerance.
  EXPECT_TRUE(list->IsTop(11));
  EXPECT_FALSE(list->IsTop(10));
  list->ScrollToItem(2);
  // The padding of 10 plus two entries with their gaps, 2 * 105.
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 220);
  list->ScrollToItem(1000);
  // The scroll stops where the end of the content meets the end of the view, at 555, and not at
  // the start of the last entry, which is at 955.
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 1055 - 500);
  EXPECT_TRUE(list->IsBottom(1));
  EXPECT_FLOAT_EQ(list->GetDistanceToEnd().y, 0);
  list->MoveToTop();
  // The full 555 remains, so MoveToTop goes to 0, above the padding, while ScrollToItem for the
  // first entry stops at 10.
  EXPECT_FLOAT_EQ(list->GetDistanceToEnd().y, 555);
}

TEST_F(ScrollListTest, AViewportWithoutSizeWaits) {
  Build({0, 0}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(10);
  world_.StepFrames(2);
  EXPECT_EQ(renders_, 0);
  // Only the view's size changes here, not the data. The list must have kept its pending build
  // through the two frames without a size; 200 then has room for two entries.
  root_->GetComponent<RectTransform>()->set_sizeDelta({300, 200});
  world_.StepFrames(1);
  EXPECT_EQ(renders_, 2);
}

TEST_F(ScrollListTest, HorizontalListScrollsRightWithNegativeX) {
  Build({500, 100}, {100, 100});
  auto list = HorizontalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(20);
  world_.StepFrames(1);
  EXPECT_FLOAT_EQ(list->ContentWidth(), 2000);
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(list->GetCellByIdx(2)->rectTransform->anchoredPosition().x, 200);
  EXPECT_TRUE(list->IsLeft(1));
  list->ScrollToPosition(250.0f);
  EXPECT_FLOAT_EQ(content_->anchoredPosition().x, -250);
  EXPECT_FALSE(list->IsLeft(1));
  world_.StepFrames(1);
  // The view covers 250 to 750. Entry 2 spans 200 to 300 and entry 7 spans 700 to 800, so both are
  // partly visible and get items.
  EXPECT_EQ(Shown(*list), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  list->MoveToRight();
  // The content's 2000 less the view's 500, negative because the content moves left.
  EXPECT_FLOAT_EQ(content_->anchoredPosition().x, -1500);
  EXPECT_TRUE(list->IsRight(1));
}

TEST_F(ScrollListTest, FlexibleGridFitsColumnsToTheViewport) {
  Build({500, 300}, {100, 100});
  auto settings = std::make_shared<GridLayoutSettings>();
  settings->gapX = 10;
  auto list = GridScrollList::Create(scroll_, prefab_.raw(), root_.raw(), settings);
  Watch(*list);
  list->SetItemCount(10);
  world_.StepFrames(1);
  // Four columns need 4 * 100 + 3 * 10 = 430. A fifth would need 540, more than the view's 500.
  // Ten entries in four columns then fill three rows.
  EXPECT_EQ(list->colCount, 4);
  EXPECT_EQ(list->rowCount, 3);
  // The fitted column count is written back into the settings object the test passed in, so one
  // object shared between grids would carry the count from one to the other.
  EXPECT_EQ(settings->constraintCount, 4);
  EXPECT_FLOAT_EQ(list->ContentHeight(), 300);
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Entry 5 is in the second row and second column: one cell plus one gap across, one cell down.
  EXPECT_FLOAT_EQ(list->GetCellByIdx(5)->rectTransform->anchoredPosition().x, 110);
  EXPECT_FLOAT_EQ(list->GetCellByIdx(5)->rectTransform->anchoredPosition().y, -100);
}

TEST_F(ScrollListTest, FixedRowGridNumbersColumnByColumn) {
  Build({500, 300}, {100, 100});
  auto settings = std::make_shared<GridLayoutSettings>();
  settings->constraint = EGridConstraint::FIXED_ROW_COUNT;
  settings->constraintCount = 2;
  settings->paddingLeft = 7;
  auto list = GridScrollList::Create(scroll_, prefab_.raw(), root_.raw(), settings);
  Watch(*list);
  list->SetItemCount(5);
  world_.StepFrames(1);
  EXPECT_EQ(list->rowCount, 2);
  // Five entries in columns of two need three columns. Entries 0 and 1 fill the first, and entry 4
  // stands alone in the third, at 7 + 2 * 100.
  EXPECT_EQ(list->colCount, 3);
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, 3, 4}));
  for (int i : {0, 1}) EXPECT_FLOAT_EQ(list->GetCellByIdx(i)->rectTransform->anchoredPosition().x, 7) << i;
  EXPECT_FLOAT_EQ(list->GetCellByIdx(1)->rectTransform->anchoredPosition().y, -100);
  EXPECT_FLOAT_EQ(list->GetCellByIdx(4)->rectTransform->anchoredPosition().x, 207);
  EXPECT_FLOAT_EQ(list->ContentWidth(), 7 + 300);
}

TEST_F(ScrollListTest, GridWithoutColumnsShowsNothing) {
  // The view is narrower than a single cell, so the flexible grid fits no column at all. The fixed
  // grid further down reaches the same state with a count of 0.
  Build({50, 300}, {100, 100});
  auto list = GridScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(5);
  world_.StepFrames(1);
  EXPECT_EQ(renders_, 0);
  auto fixed = std::make_shared<GridLayoutSettings>();
  fixed->constraint = EGridConstraint::FIXED_COLUMN_COUNT;
  fixed->constraintCount = 0;
  list->layout = fixed;
  list->Add(engine::Value("x"));
  world_.StepFrames(1);
  EXPECT_EQ(renders_, 0);
  // An entry's row depends on the column count, which is 0 here, so the call must leave the
  // content where it is.
  list->ScrollToItem(3);
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 0);
}

TEST_F(ScrollListTest, OutOfRangeChangesAreRefusedWithOneLine) {
  Build({300, 500}, {300, 100});
  auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
  Watch(*list);
  list->SetItemCount(3);
  tolva::test::LogCapture log;
  // Insert takes indices from 0 up to the count, so 3 would append and 4 is refused. RemoveAt must
  // name an existing entry, 0 to 2 here. Each refused call logs one error and leaves the data
  // alone.
  list->Insert(4, engine::Value("far"));
  list->Insert(-1, engine::Value("before"));
  list->RemoveAt(3);
  list->RemoveAt(-2);
  EXPECT_EQ(log.Errors().size(), 4u);
  EXPECT_EQ(list->ItemCount(), 3);
  EXPECT_FALSE(list->Remove(engine::Value("absent")));
  // Remove looks for the value, not the index. The generated data are 1, 2 and 3, so this takes
  // out the middle entry; a value that isn't there returns false without a log line being
  // required.
  EXPECT_TRUE(list->Remove(engine::Value(int64_t{2})));
  EXPECT_EQ(list->ItemCount(), 2);
  list->Insert(2, engine::Value("at the end"));
  EXPECT_EQ(list->ItemCount(), 3);
}

TEST_F(ScrollListTest, TheListStopsWithItsScrollView) {
  Build({300, 500}, {300, 100});
  std::weak_ptr<VerticalScrollList> weak;
  {
    auto list = VerticalScrollList::Create(scroll_, prefab_.raw(), root_.raw());
    Watch(*list);
    list->SetItemCount(10);
    // The weak pointer watches the list without owning it. Once the block ends the test holds no
    // owning pointer, so whatever keeps the list alive is outside the test.
    weak = list;
  }
  world_.StepFrames(1);
  ASSERT_FALSE(weak.expired()) << "the scroll view's hook keeps the list";
  EXPECT_EQ(renders_, 5);
  engine::Object::Destroy(root_.raw());
  world_.StepFrames(1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ScrollListTest, ComponentMakesItsListOnceFromItsObject) {
  Build({300, 500}, {300, 100});
  auto* com = root_->AddComponent<ComVerticalScrollList>();
  com->itemPrefab = prefab_.raw();
  // Template and layout are set before the first GetList, which makes the list from them. Later
  // calls return that same list.
  com->layout->gap = 4;
  auto list = com->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(com->GetList(), list);
  EXPECT_EQ(list->layout->gap, 4);
  EXPECT_EQ(list->gameObject(), root_.raw());
  EXPECT_FLOAT_EQ(list->itemDefaultfSize().y, 100);
}

}  // namespace
