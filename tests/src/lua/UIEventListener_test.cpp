/*
 * Tests a component that hands UI events on to handler fields that can be assigned at run time.
 * The fixture gives each test a new object named "Btn" and one event data object, and events are
 * raised directly through EventSystem::Execute, with no pointer input. One test assigns C++
 * lambdas and another a Lua function; both judge the result by what the handlers recorded.
 */
#include "src/lua/UIEventListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"

using namespace engine;

namespace {

class UIEventListenerTest : public ::testing::Test {
 protected:
  World world;
  Ref<GameObject> go = GameObject::Create("Btn");
  PointerEventData data;
};

TEST_F(UIEventListenerTest, GetAddsOneListenerAndReusesIt) {
  UIEventListener* a = UIEventListener::Get(go.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(UIEventListener::Get(go.get()), a);
  EXPECT_EQ(go->GetComponents<UIEventListener>().size(), 1u);
  EXPECT_EQ(UIEventListener::Get(nullptr), nullptr);
}

TEST_F(UIEventListenerTest, EventsReachTheirFieldWithTheOwnObject) {
  UIEventListener* l = UIEventListener::Get(go.get());
  std::vector<std::string> calls;
  l->onClick = [&](GameObject* g) { calls.push_back("click:" + g->name()); };
  l->onClick = [&](GameObject* g) { calls.push_back("click2:" + g->name()); };  // replaces the first
  l->onUp = [&](GameObject* g) { calls.push_back("up:" + g->name()); };
  l->onDrag = [&](GameObject* g, PointerEventData* e) {
    // Compares addresses, so ":data" shows that the handler got the fixture's own event object and
    // not a copy.
    calls.push_back(std::string("drag:") + g->name() + (e == &data ? ":data" : ":other"));
  };
  EventSystem::Execute<IPointerClickHandler>(go.get(), data, &IPointerClickHandler::OnPointerClick);
  EventSystem::Execute<IPointerUpHandler>(go.get(), data, &IPointerUpHandler::OnPointerUp);
  EventSystem::Execute<IDragHandler>(go.get(), data, &IDragHandler::OnDrag);
  // Unset fields ignore their events.
  EventSystem::Execute<IPointerDownHandler>(go.get(), data, &IPointerDownHandler::OnPointerDown);
  EventSystem::Execute<IDropHandler>(go.get(), data, &IDropHandler::OnDrop);
  // The exact comparison also covers what must not happen: a call to the replaced handler would
  // add an entry of its own.
  EXPECT_EQ(calls, (std::vector<std::string>{"click2:Btn", "up:Btn", "drag:Btn:data"}));
}

TEST_F(UIEventListenerTest, ScriptsAssignHandlersAsLuaFunctions) {
  LuaEnv env;
  ASSERT_TRUE(env.SetGlobal("target", Value(Ref<Object>(go.get()))));
  // The handler appends to `clicked`, so running twice for one click would give "BtnBtn".
  LuaCallResult r = env.DoString(
      "clicked = ''\n"
      "UIEventListener.Get(target).onClick = function(g) clicked = clicked .. g.name end");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EventSystem::Execute<IPointerClickHandler>(go.get(), data, &IPointerClickHandler::OnPointerClick);
  EXPECT_EQ(env.GetGlobal("clicked").ToString(), "Btn");
}

}  // namespace
