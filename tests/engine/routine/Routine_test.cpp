/*
 * Tests routines run by a behaviour and advanced by the world's frames. StartCoroutine runs a
 * routine up to its first wait, and each later World::Step resumes it if that wait is over. The
 * tests count steps or frames to pin down when seconds, conditions, other routines and polled
 * operations let a routine go on. They also cover what ends a routine: an exception, an explicit
 * stop, or destroying or deactivating its owner. Coroutine functions and hand-written step bodies
 * go through the same call.
 */
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// Exactly representable step, so scaled time lands on whole waits.
constexpr double kDt = 0.125;

class Host : public Behaviour {};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go = GameObject::Create("Host");
    host = go->AddComponent<Host>();
  }
  // Steps until `done` or `max` frames; returns the number of frames stepped.
  int FramesUntil(const std::function<bool()>& done, int max = 100) {
    int frames = 0;
    // The cap turns a wait that never ends into a failed expectation, not a hang. A result equal
    // to max can therefore mean that done never held.
    while (!done() && frames < max) {
      world.Step(kDt);
      ++frames;
    }
    return frames;
  }

  // Constructed before SetUp creates objects in it, and destroyed after go has released its
  // reference.
  World world;
  Ref<GameObject> go;
  Host* host = nullptr;
};

// Never ends by itself, so when its handle reports finished, something stopped it. The counter is
// held by reference and must outlive every step.
Routine Count(int& steps) {
  for (;;) {
    ++steps;
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, FirstStepRunsAtStartThenOneStepPerFrame) {
  int steps = 0;
  Coroutine c = host->StartCoroutine(Count(steps));
  EXPECT_FALSE(c.empty());
  EXPECT_EQ(steps, 1);
  world.Step(kDt);
  EXPECT_EQ(steps, 2);
  // One step at the start, one in the first frame and three here make 5.
  world.StepFrames(3, kDt);
  EXPECT_EQ(steps, 5);
}

Routine Sleep(float seconds, bool& done) {
  co_await WaitForSeconds(seconds);
  done = true;
}

struct SecondsCase {
  float seconds;
  float timeScale;
  int frames;  // frames until it resumes; -1: never within 40 frames
};

class RoutineSecondsTest : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(RoutineSecondsTest, WaitsScaledTime) {
  const SecondsCase& c = GetParam();
  // Set before the routine starts, so the whole wait runs at this scale.
  Time::SetTimeScale(c.timeScale);
  bool done = false;
  host->StartCoroutine(Sleep(c.seconds, done));
  int frames = FramesUntil([&] { return done; }, 40);
  if (c.frames < 0) EXPECT_FALSE(done);
  else EXPECT_EQ(frames, c.frames);
}

// A frame adds 0.125 * timeScale seconds. One second thus takes 8 frames at scale 1, 4 at scale 2
// (0.25 each) and 16 at scale 0.5 (0.0625 each); at scale 0 the scaled time stands still.
INSTANTIATE_TEST_SUITE_P(Cases, RoutineSecondsTest,
                         ::testing::Values(SecondsCase{1.0f, 1.0f, 8}, SecondsCase{1.0f, 2.0f, 4},
                                           SecondsCase{1.0f, 0.5f, 16}, SecondsCase{1.0f, 0.0f, -1},
                                           // a zero wait still yields one frame
                                           SecondsCase{0.0f, 1.0f, 1}));

TEST_F(RoutineTest, TimeScaleZeroHoldsAWaitUntilItIsRestored) {
  bool done = false;
  host->StartCoroutine(Sleep(0.5f, done));
  world.StepFrames(2, kDt);
  Time::SetTimeScale(0);
  world.StepFrames(20, kDt);
  EXPECT_FALSE(done);
  Time::SetTimeScale(1);
  // The 0.5 second wait needs four frames. Two passed before the freeze and the 20 frozen ones
  // added nothing, so two remain.
  EXPECT_EQ(FramesUntil([&] { return done; }), 2);
}

TEST_F(RoutineTest, WaitUntilResumesInTheFrameTheConditionHolds) {
  bool ready = false;
  int resumedOnFrame = -1;
  // Captures nothing and takes references as parameters, which the coroutine's frame keeps; only
  // the inner predicate captures, and it refers to the test's own variable.
  auto r = [](bool& ready, int& frame) -> Routine {
    co_await WaitUntil([&ready] { return ready; });
    frame = Time::frameCount();
  };
  host->StartCoroutine(r(ready, resumedOnFrame));
  world.StepFrames(3, kDt);
  EXPECT_EQ(resumedOnFrame, -1);
  ready = true;
  world.Step(kDt);
  // Frames 1 to 3 find the condition false. It turns true between frames, and frame 4 both sees
  // that and resumes the routine, with no extra frame in between.
  EXPECT_EQ(resumedOnFrame, 4);
}

TEST_F(RoutineTest, WaitsForAStartedRoutineAndForANestedOne) {
  std::vector<std::string> log;
  auto child = [](std::vector<std::string>& log, std::string name) -> Routine {
    log.push_back(name + " begins");
    co_await NextFrame();
    co_await NextFrame();
    log.push_back(name + " ends");
  };
  auto parent = [&child](Host* host, std::vector<std::string>& log) -> Routine {
    // Starting the child runs its first step at once, so "started begins" is logged before the
    // parent reaches its wait.
    Coroutine started = host->StartCoroutine(child(log, "started"));
    co_await started;
    log.push_back("after started");
    // Here the routine itself is awaited without StartCoroutine, so it runs as part of the parent
    // and has no handle of its own.
    co_await child(log, "nested");
    log.push_back("after nested");
  };
  Coroutine p = host->StartCoroutine(parent(host, log));
  FramesUntil([&] { return p.finished(); });
  EXPECT_EQ(log, (std::vector<std::string>{"started begins", "started ends", "after started", "nested begins",
                                           "nested ends", "after nested"}));
}

// An asynchronous operation: busy for `busyPolls` polls.
struct Operation {
  int busyPolls = 0;
  int polls = 0;
  // The count rises before the comparison: with busyPolls 3, polls 1 to 3 return true and poll 4
  // returns false.
  bool MoveNext() { return ++polls <= busyPolls; }
};

TEST_F(RoutineTest, OperationIsPolledOncePerFrameUntilMoveNextIsFalse) {
  Operation op{3};
  bool done = false;
  auto r = [](Operation& op, bool& done) -> Routine {
    co_await op;
    done = true;
  };
  host->StartCoroutine(r(op, done));
  EXPECT_EQ(op.polls, 0);  // never polled in the frame the wait began
  int frames = FramesUntil([&] { return done; });
  // Three busy polls and the one that reports the end, one per frame, make four frames.
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(op.polls, 4);
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLoggedAsException) {
  tolva::test::LogCapture logs;
  int steps = 0;
  auto bad = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("boom");
  };
  Coroutine b = host->StartCoroutine(bad());
  Coroutine good = host->StartCoroutine(Count(steps));
  world.StepFrames(3, kDt);
  EXPECT_TRUE(b.finished());
  EXPECT_FALSE(good.finished());
  // The counting routine loses no frame to the other's exception: one step at the start and three
  // in the frames.
  EXPECT_EQ(steps, 4);
  auto exceptions = logs.Texts(LogType::Exception);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("boom"), std::string::npos);
}

// One way to end a routine from outside. The name becomes part of the test's name, so it may hold
// only letters and digits.
struct EndCase {
  const char* name;
  std::function<void(GameObject*, Host*)> end;
};

class RoutineEndTest : public RoutineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEndTest, RoutineStops) {
  int steps = 0;
  int otherSteps = 0;
  Ref<GameObject> other = GameObject::Create("Other");
  // A control on a separate object, which shows that ending one owner's routines leaves another's
  // running.
  other->AddComponent<Host>()->StartCoroutine(Count(otherSteps));
  Coroutine c = host->StartCoroutine(Count(steps));
  world.Step(kDt);
  GetParam().end(go.raw(), host);
  world.StepFrames(3, kDt);
  EXPECT_TRUE(c.finished());
  EXPECT_LE(steps, 3);  // at most the frame in which a deferred destroy lands
  // One step at the start, one before the end action and three after it.
  EXPECT_EQ(otherSteps, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutineEndTest,
    ::testing::Values(EndCase{"DestroyObject", [](GameObject* g, Host*) { Object::Destroy(g); }},
                      EndCase{"DestroyImmediateBehaviour", [](GameObject*, Host* h) { Object::DestroyImmediate(h); }},
                      EndCase{"Deactivate", [](GameObject* g, Host*) { g->SetActive(false); }},
                      EndCase{"StopAllCoroutines", [](GameObject*, Host* h) { h->StopAllCoroutines(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike deactivating the game object, disabling only the component leaves the routine running:
// one step at the start plus two frames.
TEST_F(RoutineTest, DisablingTheBehaviourDoesNotStopItsRoutines) {
  int steps = 0;
  host->StartCoroutine(Count(steps));
  host->set_enabled(false);
  world.StepFrames(2, kDt);
  EXPECT_EQ(steps, 3);
}

TEST_F(RoutineTest, StopCoroutineStopsOneAndIgnoresOtherOwners) {
  int a = 0, b = 0;
  Coroutine ca = host->StartCoroutine(Count(a));
  Coroutine cb = host->StartCoroutine(Count(b));
  Host* stranger = GameObject::Create("Stranger")->AddComponent<Host>();
  stranger->StopCoroutine(cb);  // not its routine
  host->StopCoroutine(ca);
  host->StopCoroutine(Coroutine{});  // empty handles are fine
  world.StepFrames(2, kDt);
  EXPECT_TRUE(ca.finished());
  EXPECT_EQ(a, 1);
  // The stranger's call had no effect on b, which took its first step and two more; a stayed at
  // its first.
  EXPECT_EQ(b, 3);
}

TEST_F(RoutineTest, StoppingARoutineStopsTheRoutineItRunsNested) {
  int innerSteps = 0;
  auto outer = [](int& innerSteps) -> Routine { co_await Count(innerSteps); };
  Coroutine c = host->StartCoroutine(outer(innerSteps));
  world.Step(kDt);
  // The nested routine takes its first step while the outer one starts, then one more in the
  // frame.
  EXPECT_EQ(innerSteps, 2);
  host->StopCoroutine(c);
  world.StepFrames(3, kDt);
  EXPECT_EQ(innerSteps, 2);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectFailsWithAnError) {
  tolva::test::LogCapture logs;
  go->SetActive(false);
  int steps = 0;
  Coroutine c = host->StartCoroutine(Count(steps));
  EXPECT_TRUE(c.empty());
  // Calling Count only creates the routine; its body runs when StartCoroutine steps it, which is
  // refused here.
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(logs.Count(LogType::Error), 1u);
}

// A hand-written step function, as script coroutines are.
class Steps : public RoutineBody {
 public:
  explicit Steps(int& count) : count_(count) {}
  // Returning true asks for another step and false ends the routine: the counter gives true at 1
  // and 2, then false at 3.
  bool Step(Wait& wait) override {
    wait = Wait{};
    return ++count_ < 3;
  }

 private:
  int& count_;
};

TEST_F(RoutineTest, RoutineBodyStepsLikeACoroutine) {
  int count = 0;
  Coroutine c = host->StartCoroutine(std::make_unique<Steps>(count));
  EXPECT_EQ(count, 1);
  // More frames than the two still needed, to show that a finished body is not stepped again.
  world.StepFrames(5, kDt);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(c.finished());
}

}  // namespace
}  // namespace engine
