/*
 * Tests calls that are delayed by scaled game time, from the helper that takes a game object down
 * to the behaviour it adds there to run the waiting routine. Time advances only through world
 * steps of an eighth of a second, so expected frame counts are exact. The cases cover timing,
 * cancelling by destroying or deactivating the owner, ordering, and failing actions. The last two
 * reach the same helper through reflection and from Lua.
 */
#include "src/core/DelayInvokeBehaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/Value.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/world/World.h"
#include "src/ui/GameObjectEx.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/LogCapture.h"

namespace {

// Exactly representable, so scaled time lands on whole delays.
constexpr double kDt = 0.125;

class DelayInvokeTest : public ::testing::Test {
 protected:
  // Steps until `done` or `max` frames; returns the frames stepped.
  int FramesUntil(const std::function<bool()>& done, int max = 40) {
    int frames = 0;
    // The limit ends the loop for a call that is never due, such as one under a time scale of 0.
    while (!done() && frames < max) {
      world.Step(kDt);
      ++frames;
    }
    return frames;
  }

  // Declared before go because members are initialised in order and the object is created while
  // this world exists.
  engine::World world;
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Target");
};

// The frame count is the delay divided by the scaled step, with a minimum of 1. A delay of 0.5 at
// scale 2 advances 0.25 per frame and takes 2 frames; at scale 0.5 it advances 0.0625 and takes 8.
struct DelayCase {
  float delay;
  float timeScale;
  int frames;  // -1: never within 40 frames
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DelayInvokeTimingTest : public DelayInvokeTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayInvokeTimingTest, FiresAfterTheDelayInScaledTime) {
  const DelayCase& c = GetParam();
  engine::Time::SetTimeScale(c.timeScale);
  int calls = 0;
  GameObjectEx::DelayInvoke(go.raw(), c.delay, [&] { ++calls; });
  EXPECT_EQ(calls, 0);  // never at once, not even with no delay
  int frames = FramesUntil([&] { return calls > 0; });
  if (c.frames < 0) {
    EXPECT_EQ(calls, 0);
  } else {
    EXPECT_EQ(frames, c.frames);
    // Further frames show that the call does not repeat.
    world.StepFrames(5, kDt);
    EXPECT_EQ(calls, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayInvokeTimingTest,
                         ::testing::Values(DelayCase{0.5f, 1, 4}, DelayCase{0.5f, 2, 2}, DelayCase{0.5f, 0.5f, 8},
                                           DelayCase{0, 1, 1}, DelayCase{-1, 1, 1}, DelayCase{0.5f, 0, -1}));

// A missing action does not shorten the wait: the routine is still running after 0.125 and ends at
// 0.25, on the second frame.
TEST_F(DelayInvokeTest, EmptyActionWaitsThenEndsQuietly) {
  tolva::test::LogCapture logs;
  GameObjectEx::DelayInvoke(go.raw(), 0.25f, nullptr);
  EXPECT_EQ(world.routines().running(), 1u);
  world.StepFrames(1, kDt);
  EXPECT_EQ(world.routines().running(), 1u);  // still waiting
  world.StepFrames(1, kDt);
  EXPECT_EQ(world.routines().running(), 0u);
  EXPECT_TRUE(logs.Messages().empty());
}

struct CancelCase {
  const char* name;
  std::function<void(engine::GameObject*)> cancel;
};

class DelayInvokeCancelTest : public DelayInvokeTest, public ::testing::WithParamInterface<CancelCase> {};

// The call is cancelled after one of the four frames it needs, and eight more frames give it ample
// time to fire. The call on the other object is the control: it shows that time did pass and that
// cancelling affects one object alone.
TEST_P(DelayInvokeCancelTest, PendingCallNeverFires) {
  int cancelled = 0, elsewhere = 0;
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("Other");
  GameObjectEx::DelayInvoke(go.raw(), 0.5f, [&] { ++cancelled; });
  GameObjectEx::DelayInvoke(other.raw(), 0.5f, [&] { ++elsewhere; });
  world.Step(kDt);
  GetParam().cancel(go.raw());
  world.StepFrames(8, kDt);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(elsewhere, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayInvokeCancelTest,
    ::testing::Values(
        CancelCase{"DestroyObject", [](engine::GameObject* g) { engine::Object::Destroy(g); }},
        CancelCase{"DestroyParent",
                   [](engine::GameObject* g) {
                     // The parent is created at the moment of cancelling, so the target is
                     // destroyed as a child and not directly.
                     engine::Ref<engine::GameObject> parent = engine::GameObject::Create("Parent");
                     g->transform()->SetParent(parent->transform());
                     engine::Object::DestroyImmediate(parent.raw());
                   }},
        CancelCase{"DestroyComponent",
                   [](engine::GameObject* g) { engine::Object::Destroy(g->GetComponent<DelayInvokeBehaviour>()); }},
        CancelCase{"DeactivateObject", [](engine::GameObject* g) { g->SetActive(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The second and third calls reuse the behaviour added by the first. Calls due in the same frame
// run in the order they were made, so "early" comes before "early too", both on frame 2, and
// "late" follows on frame 4.
TEST_F(DelayInvokeTest, OneBehaviourPerObjectServesEveryCallInTimeOrder) {
  std::vector<std::string> order;
  GameObjectEx::DelayInvoke(go.raw(), 0.5f, [&] { order.push_back("late"); });
  GameObjectEx::DelayInvoke(go.raw(), 0.25f, [&] { order.push_back("early"); });
  go->GetComponent<DelayInvokeBehaviour>()->DelayInvoke(0.25f, [&] { order.push_back("early too"); });
  EXPECT_EQ(go->GetComponents<DelayInvokeBehaviour>().size(), 1u);
  world.StepFrames(4, kDt);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "early too", "late"}));
}

TEST_F(DelayInvokeTest, MissingOrDestroyedObjectIsIgnored) {
  tolva::test::LogCapture logs;
  int calls = 0;
  GameObjectEx::DelayInvoke(nullptr, 0, [&] { ++calls; });
  engine::Object::DestroyImmediate(go.raw());
  // The pointer is not null here, but its object is already destroyed. With no delay a call would
  // fire on the first frame, so the two frames below are enough to expose one.
  GameObjectEx::DelayInvoke(go.raw(), 0, [&] { ++calls; });
  world.StepFrames(2, kDt);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(world.routines().running(), 0u);
  EXPECT_TRUE(logs.Messages().empty());
}

// Both actions fall due in the same frame, and the throwing one was queued first. Its exception
// goes to the log and reaches neither the other routine nor the code stepping the world.
TEST_F(DelayInvokeTest, ThrowingActionIsLoggedAndOtherCallsStillFire) {
  tolva::test::LogCapture logs;
  int calls = 0;
  GameObjectEx::DelayInvoke(go.raw(), 0.125f, [] { throw std::runtime_error("action failed"); });
  GameObjectEx::DelayInvoke(go.raw(), 0.125f, [&] { ++calls; });
  world.StepFrames(2, kDt);
  EXPECT_EQ(calls, 1);
  auto exceptions = logs.Texts(engine::LogType::Exception);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("action failed"), std::string::npos);
}

TEST_F(DelayInvokeTest, ScriptsReachItThroughTheDescription) {
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find("GameObjectEx");
  ASSERT_NE(type, nullptr);
  int calls = 0;
  engine::Value action = engine::Value::FromFunction([&](std::vector<engine::Value>&) {
    ++calls;
    return engine::Value();
  });
  // The arguments follow the static signature: object, delay, action. The script-side function is
  // passed as a Value and has to be turned into a callable action.
  std::vector<engine::Value> args{engine::Value(go.raw()), engine::Value(0.25f), action};
  type->InvokeStatic("DelayInvoke", args);
  world.StepFrames(2, kDt);
  EXPECT_EQ(calls, 1);
}

TEST_F(DelayInvokeTest, ScriptsCallItAsAMethodOfTheObject) {
  LuaEnv env;
  // The counter is a Lua global so that the later chunks can read it; a local would end with this
  // chunk. Find relies on the name the fixture gave its object.
  LuaCallResult r = env.DoString(
      "fired = 0\n"
      "local go = engine.GameObject.Find('Target')\n"
      "go:DelayInvoke(0.25, function() fired = fired + 1 end)\n"
      "go:DelayInvoke(0.25, nil)\n",
      "delay.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(go->GetComponents<DelayInvokeBehaviour>().size(), 1u);
  world.StepFrames(1, kDt);
  EXPECT_EQ(env.DoString("return fired").first().AsInteger(), 0);
  world.StepFrames(1, kDt);
  EXPECT_EQ(env.DoString("return fired").first().AsInteger(), 1);
  EXPECT_EQ(world.routines().running(), 0u);
  LuaCallResult bad = env.DoString("engine.GameObject.Find('Target'):DelayInvoke('soon', nil)", "delay.lua");
  ASSERT_FALSE(bad.ok);
  // The object before the colon is not counted, so the delay is argument 1 here although it comes
  // second in the static form.
  EXPECT_NE(bad.error.message.find("GameObject.DelayInvoke: argument 1 (delay): expected number, got string"),
            std::string::npos)
      << bad.error.message;
}

}  // namespace
