/*
 * Exercises a button's click event: the order of its listeners, what happens when one throws or
 * changes the list, which button states block a click, and what a script's handle sees after the
 * button is destroyed. Clicks come from Press() or OnPointerClick(), and the first two tests
 * record them in the fixture's list.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go = GameObject::Create("OK");
    button = go->AddComponent<Button>();
  }
  World world;
  Ref<GameObject> go;
  Button* button = nullptr;
  std::vector<std::string> calls;
};

TEST_F(ButtonTest, ListenersRunInOrderAndChangesCountFromTheNextClick) {
  tolva::test::LogCapture log;
  ButtonClickedEvent& onClick = button->onClick();
  onClick.AddListener([this] { calls.push_back("first"); });
  // The exception must be caught and logged inside the event, or the third listener would not run.
  onClick.AddListener([] { throw std::runtime_error("boom"); });
  // This listener clears the list it is being called from and then still reads its own captures,
  // so the event must keep the running listener alive until it returns.
  onClick.AddListener([this, &onClick] {
    calls.push_back("third");
    // What a click hook that replaces its own listeners does.
    onClick.RemoveAllListeners();
    onClick.AddListener([this] { calls.push_back("replacement"); });
  });
  onClick.AddListener(nullptr);  // ignored
  EXPECT_EQ(onClick.listenerCount(), 3);

  button->Press();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  EXPECT_TRUE(log.Contains("boom"));
  // The one left is the replacement, which was added during the click but not run by it.
  EXPECT_EQ(onClick.listenerCount(), 1);
  button->Press();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "replacement"}));
  onClick.RemoveAllListeners();
  button->Press();
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ButtonTest, OnlyAnActiveEnabledInteractableButtonClicks) {
  button->onClick().AddListener([this] { calls.push_back("click"); });
  PointerEventData left;
  PointerEventData right;
  right.button = PointerEventData::InputButton::Right;

  button->OnPointerClick(right);
  EXPECT_TRUE(calls.empty());
  button->set_interactable(false);
  button->OnPointerClick(left);
  button->set_interactable(true);
  // Each block is lifted before the next is tried, so each has to stop the click by itself.
  button->set_enabled(false);
  button->Press();
  button->set_enabled(true);
  go->SetActive(false);
  button->Press();
  EXPECT_TRUE(calls.empty());
  go->SetActive(true);
  button->OnPointerClick(left);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ButtonTest, ScriptsHoldTheEventSafelyPastTheButtonWhoseListenersGoWithIt) {
  const TypeInfo* type = TypeRegistry::Get().Find("engine.Button");
  ASSERT_NE(type, nullptr);
  Value self(static_cast<Object*>(button));
  Value onClick = type->GetProperty(self, "onClick");
  const TypeInfo* eventType = TypeRegistry::Get().Find("engine.ButtonClickedEvent");
  ASSERT_NE(eventType, nullptr);
  int clicks = 0;
  // A listener that holds a reference back to its button's object, as
  // dialogs do: it must not keep the destroyed object alive.
  auto held = std::make_shared<Ref<GameObject>>(go);
  // Once the test drops its own pointer, the listener's capture is what keeps this alive, so
  // expiry proves that the listener was freed.
  std::weak_ptr<Ref<GameObject>> watch = held;
  Value listener = Value::FromFunction([&clicks, held](std::vector<Value>&) {
    ++clicks;
    return Value();
  });
  held.reset();
  eventType->InvokeMethod("AddListener", onClick, std::vector<Value>{listener});
  // Leaves the event as the holder of the listener.
  listener = Value();
  button->Press();
  EXPECT_EQ(clicks, 1);

  Object::DestroyImmediate(go.raw());
  go = nullptr;
  self = Value();
  EXPECT_TRUE(watch.expired());
  // The button is gone; the script's handle to its event still works.
  eventType->InvokeMethod("Invoke", onClick, {});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(eventType->GetProperty(onClick, "listenerCount").AsInteger(), 0);
}

}  // namespace
}  // namespace engine
