/*
 * Checks that Lua functions run as engine routines: what a script may yield, how long each kind of
 * wait lasts, and what ends a routine. Scripts start routines on a reflected behaviour, the tests
 * advance the world by whole frames, and progress is read back from script globals such as steps.
 * Starting a routine runs it up to its first yield at once, so the expected counts include that
 * first part. The last test also builds a LuaRoutine directly from a LuaFunction and starts it
 * from C++.
 */
#include "src/lua/binding/LuaRoutine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/reflect/ClassBuilder.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "tests/src/lua/binding/LuaBindingFixture.h"

namespace probe {

class Host : public engine::Behaviour {};

// An operation that runs for `frames` polls.
class Job {
 public:
  explicit Job(int frames) : left(frames) {}
  // The decrement happens after the comparison: Job(2) answers true, true, false, and left ends at
  // -1.
  bool MoveNext() { return left-- > 0; }
  int left;
};

struct Jobs {
  // Shared by all routines made by Countdown and by all tests in the process, hence the reset in
  // SetUp. One complete run adds 2: one before the frame wait and one after it.
  static int steps;
  // A C++ routine handed to scripts.
  static engine::Routine Countdown() {
    ++steps;
    co_await engine::NextFrame();
    ++steps;
  }
};
int Jobs::steps = 0;

}  // namespace probe

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<probe::Host>("Probes", "Host").Base<Behaviour>();
  ClassBuilder<probe::Job>("Probes", "Job").Constructor<int>({"frames"}).Method("MoveNext", &probe::Job::MoveNext);
  ClassBuilder<probe::Jobs>("Probes", "Jobs").Static().Method("Countdown", &probe::Jobs::Countdown);
}

namespace tolva::test {
namespace {

using engine::Value;

class LuaRoutineTest : public LuaBindingTest {
 protected:
  void SetUp() override {
    go = engine::GameObject::Create("host");
    host = go->AddComponent<probe::Host>();
    ASSERT_TRUE(env.SetGlobal("host", Value(host)));
    probe::Jobs::steps = 0;
  }
  // Reads the script global steps, not probe::Jobs::steps, so a test's script has to set it before
  // this is called.
  int Steps() { return static_cast<int>(env.GetGlobal("steps").AsInteger()); }

  engine::Ref<engine::GameObject> go;
  probe::Host* host = nullptr;
};

TEST_F(LuaRoutineTest, YieldingNothingWaitsOneFrameAndNumbersWaitScaledSeconds) {
  Run(R"(
    steps = 0
    host:StartCoroutine(function()
      steps = 1
      coroutine.yield()
      steps = 2
      coroutine.yield(nil)
      steps = 3
      coroutine.yield(0.5)
      steps = 4
    end)
  )");
  EXPECT_EQ(Steps(), 1);  // the first step runs at once
  world.Step(kDt);
  EXPECT_EQ(Steps(), 2);
  world.Step(kDt);
  EXPECT_EQ(Steps(), 3);
  // The wait of 0.5 begins during the previous step. Three more steps must not end it and the
  // fourth must, so these counts depend on the value of kDt.
  world.StepFrames(3, kDt);
  EXPECT_EQ(Steps(), 3);
  world.Step(kDt);
  EXPECT_EQ(Steps(), 4);
}

TEST_F(LuaRoutineTest, OperationsAreAwaitedThroughMoveNext) {
  // Starting the routine only reaches the yield; the job is polled once per step from the next
  // step on, which makes Job(2) last three steps.
  Run(R"(
    steps = 0
    job = Probes.Job(2)
    host:StartCoroutine(function()
      coroutine.yield(job)
      steps = 1
    end)
  )");
  world.Step(kDt);  // MoveNext: 2 left -> true
  world.Step(kDt);  // 1 left -> true
  EXPECT_EQ(Steps(), 0);
  world.Step(kDt);  // 0 left -> false: resumes
  EXPECT_EQ(Steps(), 1);
}

TEST_F(LuaRoutineTest, ARoutineWaitsForAnotherRoutineAFunctionOrAnUnstartedRoutine) {
  Run(R"(
    order = {}
    local inner = host:StartCoroutine(function()
      coroutine.yield()
      coroutine.yield()
      order[#order + 1] = "inner"
    end)
    host:StartCoroutine(function()
      coroutine.yield(inner)
      order[#order + 1] = "outer"
      coroutine.yield(function() coroutine.yield(); order[#order + 1] = "nested" end)
      order[#order + 1] = "after nested"
      coroutine.yield(Probes.Jobs.Countdown())
      order[#order + 1] = "after countdown"
    end)
  )");
  // Only the order of the entries is checked, not the frame in which each appears, so eight frames
  // merely have to be enough for the whole chain.
  world.StepFrames(8, kDt);
  EXPECT_EQ(Eval("table.concat(order, ',')").AsString(), "inner,outer,nested,after nested,after countdown");
  // Both halves of Countdown ran exactly once, so waiting for the routine also started it.
  EXPECT_EQ(probe::Jobs::steps, 2);

  // An unstarted routine runs once.
  Run("r = Probes.Jobs.Countdown(); host:StartCoroutine(r)");
  // The global r still holds the routine started just above. Starting it again is refused with a
  // script error that names the method, the argument's position and its name.
  EXPECT_NE(ErrorOf("host:StartCoroutine(r)").find("Host.StartCoroutine: argument 1 (routine): "
                                                    "the routine has already been started"),
            std::string::npos);
  EXPECT_NE(ErrorOf("host:StartCoroutine(42)").find("expected routine"), std::string::npos);
}

TEST_F(LuaRoutineTest, AnErrorEndsTheRoutineAndIsLoggedWithItsTraceback) {
  Run(R"(
    steps = 0
    local function fail()
      error("routine broke")
    end
    host:StartCoroutine(function()
      coroutine.yield()
      fail()
      steps = 99
    end)
    host:StartCoroutine(function() coroutine.yield({}) end)
  )");
  world.StepFrames(3, kDt);
  EXPECT_EQ(Steps(), 0);
  bool found = false;
  for (const auto& m : log.Messages()) {
    // The log also holds the message of the second routine, so entries are filtered by text before
    // their type and trace are checked.
    if (m.condition != "test.lua:4: routine broke") continue;
    found = true;
    EXPECT_EQ(m.type, engine::LogType::Exception);
    EXPECT_NE(m.stackTrace.find("stack traceback:"), std::string::npos);
    EXPECT_NE(m.stackTrace.find("test.lua:4: in"), std::string::npos) << m.stackTrace;
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(log.Contains("a routine can wait for nil, seconds, an operation or a routine, not a table"));
}

TEST_F(LuaRoutineTest, RoutinesStopWithTheirBehaviourAndWithAReplacedEnvironment) {
  Run(R"(
    steps = 0
    handle = host:StartCoroutine(function() while true do steps = steps + 1; coroutine.yield() end end)
  )");
  world.StepFrames(2, kDt);
  // One count at the start plus one for each of the two frames.
  EXPECT_EQ(Steps(), 3);
  Run("host:StopCoroutine(handle)");
  world.StepFrames(2, kDt);
  EXPECT_EQ(Steps(), 3);

  Run("host:StartCoroutine(function() while true do steps = steps + 1; coroutine.yield() end end)");
  EXPECT_EQ(Steps(), 4);
  // The routine ends with its behaviour, so steps stays at 4. The rest of the test uses a second
  // object, as host went with this one.
  engine::Object::DestroyImmediate(go.raw());
  world.StepFrames(2, kDt);
  EXPECT_EQ(Steps(), 4);

  // A routine whose environment was replaced ends without running.
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
  auto* second = other->AddComponent<probe::Host>();
  Run("function loop() while true do steps = steps + 1; coroutine.yield() end end");
  LuaFunction loop = env.GetGlobalFunction("loop");
  // Starts the script function from C++ without going through the Lua binding of StartCoroutine.
  // Its first part runs at once and takes steps from 4 to 5.
  engine::Coroutine c = second->StartCoroutine(std::make_unique<LuaRoutine>(loop));
  EXPECT_EQ(Steps(), 5);
  env.MarkReplaced();
  world.StepFrames(2, kDt);
  // The loop has no end of its own, so only the replaced environment can have finished the
  // routine.
  EXPECT_TRUE(c.finished());
}

}  // namespace
}  // namespace tolva::test
