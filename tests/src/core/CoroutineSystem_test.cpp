/*
 * Exercises the behaviour that starts coroutines for the rest of the program and keeps a list of
 * those it may stop later. Creat starts a routine and records its handle, while CreatCoroutine
 * starts one without recording it; Kill and KillAll act on recorded handles alone. A routine runs
 * its first step inside the starting call and one more per world step, which explains the
 * counters: one start plus two frames gives 3. The world has to exist before the system is
 * fetched, hence its place as a fixture member.
 */
#include "src/core/CoroutineSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Coroutine;
using engine::Routine;

// Logs its name when the routine's frame goes away (stopped or finished).
struct EndGuard {
  // The destructor reports through this pointer, so the vector has to outlive the coroutine frame.
  // The guard is built in place because a copy would add a second entry.
  std::vector<std::string>* ended;
  std::string name;
  ~EndGuard() { ended->push_back(name); }
};

// The frame keeps the reference, so the counter must live for as long as the routine can still be
// stepped.
Routine Count(int& steps) {
  for (;;) {
    ++steps;
    co_await engine::NextFrame();
  }
}

// The name is taken by value because the frame outlives the temporary string made for the call.
Routine Guarded(std::vector<std::string>& ended, std::string name) {
  EndGuard guard{&ended, std::move(name)};
  for (;;) co_await engine::NextFrame();
}

Routine Frames(int frames) {
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
}

// A step function as script coroutines are: waits a frame per step, forever.
class Forever : public engine::RoutineBody {
 public:
  explicit Forever(int& steps) : steps_(steps) {}
  bool Step(engine::Wait& wait) override {
    ++steps_;
    // A fresh Wait asks for the next frame, and returning true keeps the routine alive.
    wait = engine::Wait{};
    return true;
  }

 private:
  int& steps_;
};

class Other : public engine::Behaviour {};

class CoroutineSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { cs = CoroutineSystem::Instance(); }

  engine::World world;
  CoroutineSystem* cs = nullptr;
};

TEST_F(CoroutineSystemTest, LivesUnderBoot) {
  EXPECT_EQ(cs->gameObject()->name(), "CoroutineSystem");
  EXPECT_EQ(cs->transform()->parent()->gameObject()->name(), "Boot");
  EXPECT_TRUE(cs->coroutines.empty());
}

// The count is 2 after one frame: one step when Creat starts the routine and one from world.Step.
// It stays there after Kill, and killing the same handle again has no effect.
TEST_F(CoroutineSystemTest, CreatTracksAndKillStopsAndForgets) {
  int steps = 0;
  Coroutine c = cs->Creat(Count(steps));
  EXPECT_EQ(cs->coroutines, (std::vector<Coroutine>{c}));
  world.Step();
  EXPECT_EQ(steps, 2);
  cs->Kill(c);
  world.StepFrames(2);
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(c.finished());
  EXPECT_TRUE(cs->coroutines.empty());
  cs->Kill(c);  // already gone: nothing
}

// Being in the list is what counts for Kill, not being a live handle: u was started by this same
// system and still runs on, as does f, which belongs to another behaviour.
TEST_F(CoroutineSystemTest, KillIgnoresEmptyAndUntrackedHandles) {
  int tracked = 0, untracked = 0, foreign = 0;
  Coroutine t = cs->Creat(Count(tracked));
  Coroutine u = cs->CreatCoroutine(Count(untracked));
  Other* other = engine::GameObject::Create("Other")->AddComponent<Other>();
  Coroutine f = other->StartCoroutine(Count(foreign));
  for (const Coroutine& h : {Coroutine{}, u, f}) cs->Kill(h);
  world.StepFrames(2);
  EXPECT_EQ(cs->coroutines, (std::vector<Coroutine>{t}));
  EXPECT_EQ(tracked, 3);
  EXPECT_EQ(untracked, 3);
  EXPECT_EQ(foreign, 3);
}

TEST_F(CoroutineSystemTest, KillAllStopsTrackedRoutinesInOrderAndLeavesUntrackedOnes) {
  std::vector<std::string> ended;
  int untracked = 0;
  cs->Creat(Guarded(ended, "first"));
  cs->Creat(Guarded(ended, "second"));
  Coroutine u = cs->CreatCoroutine(Count(untracked));
  cs->KillAll();
  EXPECT_EQ(ended, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(cs->coroutines.empty());
  world.StepFrames(2);
  EXPECT_FALSE(u.finished());
  EXPECT_EQ(untracked, 3);
}

// A routine that ends by itself is not removed from the list, so the size of coroutines is no
// count of running routines. Kill on the finished handle removes the entry.
TEST_F(CoroutineSystemTest, FinishedRoutinesStayTrackedUntilKilled) {
  Coroutine c = cs->Creat(Frames(1));
  world.StepFrames(2);
  EXPECT_TRUE(c.finished());
  EXPECT_EQ(cs->coroutines.size(), 1u);
  cs->Kill(c);
  EXPECT_TRUE(cs->coroutines.empty());
}

// The old routine is stopped only if it is in the list. The size is 1 in each case: a tracked old
// handle is replaced by the new one, and an untracked or empty one was not in the list to begin
// with.
TEST_F(CoroutineSystemTest, CreatWithOldRestartsATrackedRoutine) {
  struct Case {
    const char* old;
    bool oldKeepsRunning;
    size_t tracked;
  };
  for (const Case& c : {Case{"tracked", false, 1}, Case{"untracked", true, 1}, Case{"empty", false, 1}}) {
    SCOPED_TRACE(c.old);
    cs->KillAll();
    int oldSteps = 0, newSteps = 0;
    Coroutine old;
    if (std::string(c.old) == "tracked") old = cs->Creat(Count(oldSteps));
    if (std::string(c.old) == "untracked") old = cs->CreatCoroutine(Count(oldSteps));
    Coroutine fresh = cs->Creat(Count(newSteps), old);
    world.Step();
    EXPECT_EQ(cs->coroutines.size(), c.tracked);
    EXPECT_EQ(cs->coroutines.back(), fresh);
    EXPECT_EQ(newSteps, 2);
    // An empty handle has no routine to ask about, so oldKeepsRunning is not read in that case.
    if (!old.empty()) {
      EXPECT_EQ(!old.finished(), c.oldKeepsRunning);
    }
    // KillAll would leave the untracked old routine running. Its frame refers to oldSteps, which
    // goes out of scope here, so a later world step would write to a dead variable.
    cs->StopAllCoroutines();
  }
}

TEST_F(CoroutineSystemTest, RoutinesKeepRunningAcrossSceneLoads) {
  int tracked = 0, untracked = 0;
  cs->Creat(Count(tracked));
  cs->CreatCoroutine(Count(untracked));
  engine::GameObject::Create("SceneObject");
  world.DestroySceneObjects();
  world.StepFrames(2);
  EXPECT_EQ(tracked, 3);
  EXPECT_EQ(untracked, 3);
}

TEST_F(CoroutineSystemTest, AcceptsStepFunctionRoutines) {
  int tracked = 0, untracked = 0;
  Coroutine t = cs->Creat(std::make_unique<Forever>(tracked));
  cs->CreatCoroutine(std::make_unique<Forever>(untracked));
  Coroutine restarted = cs->Creat(std::make_unique<Forever>(tracked), t);
  EXPECT_TRUE(t.finished());
  world.Step();
  cs->KillAll();
  world.Step();
  EXPECT_TRUE(restarted.finished());
  EXPECT_EQ(tracked, 3);    // one step each at start, then one frame of the restarted one
  EXPECT_EQ(untracked, 3);  // untouched by KillAll
}

// A routine that cannot start gives back an empty handle, and that handle is kept out of the list.
// The body does not run even its first step.
TEST_F(CoroutineSystemTest, InactiveManagerStartsNothingAndTracksNothing) {
  tolva::test::LogCapture logs;
  cs->gameObject()->SetActive(false);
  int steps = 0;
  Coroutine c = cs->Creat(Count(steps));
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(cs->coroutines.empty());
  EXPECT_EQ(logs.Count(engine::LogType::Error), 1u);
}

}  // namespace
