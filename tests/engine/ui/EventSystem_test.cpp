/*
 * Checks how the UI event system turns queued pointer input into handler calls on scene objects.
 * Tests build small hierarchies, attach recorders that append to one shared log, queue input and
 * step the world, since queued input reaches handlers only during a frame. Comparing the whole log
 * checks both who was called and in what order, so bubbling, hovering, dragging and selection are
 * tested as sequences. Direct dispatch and changes of selection don't wait for a frame and show in
 * the log at once.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Implements every handler and writes "<object>:<tag>:<event>" for each call.
class Recorder : public Behaviour,
                 public IPointerClickHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public ISelectHandler,
                 public IUpdateSelectedHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IDropHandler,
                 public IEndDragHandler {
 public:
  // A recorder without a log stays silent: Add checks for null before it writes.
  Log* log = nullptr;
  std::string tag = "r";
  void OnPointerClick(PointerEventData&) override { Add("click"); }
  void OnPointerDown(PointerEventData&) override { Add("down"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerEnter(PointerEventData&) override { Add("enter"); }
  void OnPointerExit(PointerEventData&) override { Add("exit"); }
  void OnSelect(PointerEventData&) override { Add("select"); }
  void OnUpdateSelected(PointerEventData&) override { Add("updateSelected"); }
  // Begin logs the pointer's position but drag logs its delta, both cut to whole numbers, so "@12"
  // and "@7" in one expected log measure different things.
  void OnBeginDrag(PointerEventData& d) override { Add("beginDrag@" + std::to_string(static_cast<int>(d.position.x))); }
  void OnDrag(PointerEventData& d) override { Add("drag@" + std::to_string(static_cast<int>(d.delta.x))); }
  void OnDrop(PointerEventData&) override { Add("drop"); }
  void OnEndDrag(PointerEventData&) override { Add("endDrag"); }
  void Start() override { Add("Start"); }
  void Update() override { Add("Update"); }

 private:
  void Add(const std::string& what) {
    if (log) log->push_back(gameObject()->name() + ":" + tag + ":" + what);
  }
};

// Takes only clicks, like a button's graphic would.
class ClickOnly : public Component, public IPointerClickHandler {
 public:
  Log* log = nullptr;
  // There is no null check here, unlike in Recorder, so log must be set before a click can arrive.
  void OnPointerClick(PointerEventData&) override { log->push_back(gameObject()->name() + ":plain:click"); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ref<GameObject> esObject = GameObject::Create("EventSystem");
    events = esObject->AddComponent<EventSystem>();
  }
  Recorder* AddRecorder(GameObject* go, std::string tag = "r") {
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    r->tag = std::move(tag);
    return r;
  }
  // The local Ref ends with this call and the tests go on using the raw pointer, so they rely on
  // the world to keep the object alive.
  GameObject* Make(const char* name, GameObject* parent = nullptr) {
    Ref<GameObject> go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform());
    return go.raw();
  }
  // Runs a frame and returns what it logged, without the behaviours' own hooks.
  Log Frame() {
    // Drops what was logged before the step, such as the select call that SetSelectedGameObject
    // makes at once.
    log.clear();
    world.Step(0.02);
    Log events;
    // The match is case-sensitive: ":Update" removes the per-frame hook but leaves
    // ":updateSelected", which is an event.
    for (auto& line : log)
      if (line.find(":Update") == std::string::npos && line.find(":Start") == std::string::npos) events.push_back(line);
    return events;
  }

  Log log;  // outlives the world, whose teardown may still record
  World world;
  EventSystem* events = nullptr;
};

TEST_F(EventSystemTest, ExecuteReachesEveryEnabledHandlerOfTheTargetOnly) {
  GameObject* a = Make("A");
  GameObject* other = Make("Other");
  AddRecorder(a, "one");
  AddRecorder(a, "off")->set_enabled(false);
  a->AddComponent<ClickOnly>()->log = &log;
  AddRecorder(a, "two");
  AddRecorder(other);
  PointerEventData data;
  // Handlers run in the order their components were added. The disabled recorder "off" is skipped,
  // and the one on the other object isn't reached.
  EXPECT_TRUE(EventSystem::Execute<IPointerClickHandler>(a, data, &IPointerClickHandler::OnPointerClick));
  EXPECT_EQ(log, (Log{"A:one:click", "A:plain:click", "A:two:click"}));
  // The result tells whether a handler was found, so an object without one and a null target both
  // give false.
  EXPECT_FALSE(EventSystem::Execute<IDropHandler>(Make("Empty"), data, &IDropHandler::OnDrop));
  EXPECT_FALSE(EventSystem::Execute<IDropHandler>(nullptr, data, &IDropHandler::OnDrop));
}

TEST_F(EventSystemTest, QueuedInputIsDeliveredInTheInputStepOfTheNextFrame) {
  GameObject* a = Make("A");
  AddRecorder(a);
  events->Click(a, {10, 10});
  EXPECT_TRUE(log.empty());
  log.clear();
  // Steps the world directly because Frame would filter out the Start and Update lines whose place
  // is checked here.
  world.Step(0.02);
  // Step 3 comes before the first-frame and per-frame hooks.
  EXPECT_EQ(log, (Log{"A:r:enter", "A:r:down", "A:r:up", "A:r:click", "A:r:Start", "A:r:Update"}));
  // After a click the pointer still hovers over the object, but the release has cleared the press.
  EXPECT_EQ(events->GetPointerData(0)->pointerEnter.get(), a);
  EXPECT_EQ(events->GetPointerData(0)->pointerPress.get(), nullptr);
}

TEST_F(EventSystemTest, PointerEventsBubbleToTheNearestHandlingParent) {
  GameObject* panel = Make("Panel");
  GameObject* button = Make("Button", panel);
  GameObject* label = Make("Label", button);
  auto* b = button->AddComponent<Button>();
  int clicks = 0;
  b->onClick().AddListener([&clicks] { ++clicks; });
  AddRecorder(panel);
  // The label handles nothing, so the press climbs to the button and stops there. Enter isn't
  // consumed in that way and reaches the panel too.
  events->Click(label, {5, 5});
  Log got = Frame();
  // The button takes the press and the click; the panel only sees the pointer arrive.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(got, (Log{"Panel:r:enter"}));
  EXPECT_EQ(events->currentSelectedGameObject(), button);
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerAcrossTheHierarchy) {
  GameObject* parent = Make("Parent");
  GameObject* child = Make("Child", parent);
  GameObject* other = Make("Other");
  for (GameObject* go : {parent, child, other}) AddRecorder(go);
  // Enter runs from the innermost object outwards, so the child comes before its parent.
  events->PointerMove(child, {1, 1});
  EXPECT_EQ(Frame(), (Log{"Child:r:enter", "Parent:r:enter"}));
  events->PointerMove(parent, {2, 1});  // still over the parent: it is not left
  EXPECT_EQ(Frame(), (Log{"Child:r:exit"}));
  events->PointerMove(child, {1, 1});
  EXPECT_EQ(Frame(), (Log{"Child:r:enter"}));
  // The two branches share no ancestor, so the whole old chain exits, child first, before the new
  // object is entered.
  events->PointerMove(other, {9, 9});
  EXPECT_EQ(Frame(), (Log{"Child:r:exit", "Parent:r:exit", "Other:r:enter"}));
  events->PointerMove(nullptr, {99, 99});
  EXPECT_EQ(Frame(), (Log{"Other:r:exit"}));
}

TEST_F(EventSystemTest, DragPastTheThresholdDropsOnTheTargetInsteadOfClicking) {
  GameObject* item = Make("Item");
  GameObject* slot = Make("Slot");
  AddRecorder(item);
  AddRecorder(slot);
  // All five inputs are handled in one frame, in order. The move to 5 stays under the threshold;
  // the one to 12 starts the drag with a delta of 12 - 5 = 7, and the one to 20 adds 8. Up and
  // endDrag go to the pressed item, while drop goes to the slot under the pointer.
  events->PointerDown(item, {0, 0});
  events->PointerMove(item, {5, 0});  // under the 10 pixel threshold
  events->PointerMove(item, {12, 0});
  events->PointerMove(slot, {20, 0});
  events->PointerUp(slot, {20, 0});
  EXPECT_EQ(Frame(), (Log{"Item:r:enter", "Item:r:down", "Item:r:beginDrag@12", "Item:r:drag@7", "Item:r:exit",
                          "Slot:r:enter", "Item:r:drag@8", "Item:r:up", "Slot:r:drop", "Item:r:endDrag"}));
}

TEST_F(EventSystemTest, DraggingAListCancelsTheClickOfTheButtonInIt) {
  GameObject* list = Make("List");
  GameObject* entry = Make("Entry", list);
  AddRecorder(list);
  int clicks = 0;
  entry->AddComponent<Button>()->onClick().AddListener([&clicks] { ++clicks; });
  events->PointerDown(entry, {0, 0});
  // The move is vertical and the recorder logs only x, hence the zeros in the expected drag lines.
  events->PointerMove(entry, {0, 30});
  events->PointerUp(entry, {0, 30});
  // The button took the press, the list the drag: the drag ends the press,
  // so releasing over the button clicks nothing.
  EXPECT_EQ(Frame(), (Log{"List:r:enter", "List:r:beginDrag@0", "List:r:drag@0", "List:r:drop", "List:r:endDrag"}));
  EXPECT_EQ(clicks, 0);

  // The pointer never left the entry, so no new enter is logged, and the button keeps the press
  // from the list. It also shows that the cancelled press doesn't spoil the next click.
  events->Click(entry, {0, 30});
  EXPECT_EQ(Frame(), Log{});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, SelectionGetsAnUpdateEveryFrame) {
  GameObject* field = Make("Field");
  AddRecorder(field);
  events->SetSelectedGameObject(field);
  // Select is logged before any frame has run: the call notifies the object directly.
  EXPECT_EQ(log, (Log{"Field:r:select"}));
  EXPECT_EQ(events->currentSelectedGameObject(), field);
  EXPECT_EQ(Frame(), (Log{"Field:r:updateSelected"}));
  EXPECT_EQ(Frame(), (Log{"Field:r:updateSelected"}));
  events->SetSelectedGameObject(nullptr);
  EXPECT_EQ(Frame(), Log{});
}

TEST_F(EventSystemTest, ADisabledSystemDropsItsQueuedInput) {
  GameObject* a = Make("A");
  AddRecorder(a);
  EXPECT_EQ(EventSystem::current(), events);
  events->Click(a, {1, 1});
  // Disabling also gives up the role of current system, and the click queued above isn't delivered
  // in the next frame.
  events->set_enabled(false);
  EXPECT_EQ(EventSystem::current(), nullptr);
  EXPECT_EQ(Frame(), Log{});
  events->set_enabled(true);
  events->Click(a, {1, 1});
  Object::DestroyImmediate(a);  // gone before its input is processed: nothing under the pointer
  EXPECT_EQ(Frame(), Log{});
}

}  // namespace
}  // namespace engine
