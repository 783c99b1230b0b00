/*
 * Checks the order in which a World calls behaviour hooks, and how enabling, destroying and
 * pausing change that order. A recording behaviour appends an entry per hook to a log owned by the
 * fixture; the tests attach it, advance the world with Step and compare the entries. Clearing the
 * log between phases limits a comparison to the calls made since then. The step length matters:
 * 0.02 s runs a fixed update in a frame, while a single 0.01 s step keeps FixedUpdate out of the
 * log.
 */
#include "engine/scene/Behaviour.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Records every hook it receives, prefixed with its tag.
class Recorder : public Behaviour {
 public:
  Log* log = nullptr;
  std::string tag;
  bool startRoutine = false;
  bool destroyInUpdate = false;

  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override {
    Add("Start");
    if (startRoutine) StartCoroutine(Frames());
  }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void Update() override {
    Add("Update");
    // The deferred form of destroy: LateUpdate and OnGUI still run in this frame, before OnDisable
    // and OnDestroy.
    if (destroyInUpdate) Object::Destroy(gameObject());
  }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnGUI() override { Add("OnGUI"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Add(paused ? "Pause" : "Resume"); }

 private:
  // Each wait marks a point in the frame: the first part runs inside Start, the second after the
  // next frame's Update but before LateUpdate, the third after that frame's OnGUI.
  Routine Frames() {
    Add("routine first step");
    co_await NextFrame();
    Add("routine next frame");
    co_await WaitForEndOfFrame();
    Add("routine end of frame");
  }
  // With tag "b" and hook "Start" the entry is "b:Start"; an empty tag leaves plain "Start".
  // Nothing is recorded while log is null.
  void Add(const std::string& what) {
    if (log) log->push_back(tag.empty() ? what : tag + ":" + what);
  }
};

class LifecycleTest : public ::testing::Test {
 public:
  // The local Ref ends on return, so callers rely on the object to keep the attached component
  // alive behind the raw pointer.
  Recorder* AddRecorder(GameObject* go, std::string tag = {}) {
    // Attach through a prepared component, so even Awake is recorded.
    Ref<Recorder> r(new Recorder());
    r->log = &log;
    r->tag = std::move(tag);
    return static_cast<Recorder*>(go->Attach(r));
  }

 protected:
  Log log;  // outlives the world, whose teardown still records
  World world;
};

// The fixed step equals the frame step, so every frame runs one FixedUpdate.
constexpr double kDt = 0.02;

TEST_F(LifecycleTest, FrameRunsHooksInTheDocumentedOrder) {
  Ref<GameObject> go = GameObject::Create("A");
  Recorder* r = AddRecorder(go.raw());
  r->startRoutine = true;
  EXPECT_EQ(log, (Log{"Awake", "OnEnable"}));
  log.clear();
  // Queued before the step, this runs at the head of the frame, ahead of Start.
  world.Post([this] { log.push_back("posted"); });

  world.Step(kDt);
  // Physics steps reach started behaviours only, so the first frame has none.
  EXPECT_EQ(log, (Log{"posted", "Start", "routine first step", "Update", "LateUpdate", "OnGUI"}));
  log.clear();

  world.Step(kDt);
  EXPECT_EQ(log, (Log{"FixedUpdate", "Update", "routine next frame", "LateUpdate", "OnGUI", "routine end of frame"}));
  log.clear();

  r->destroyInUpdate = true;
  world.Step(kDt);
  // A deferred destroy lets the frame finish first.
  EXPECT_EQ(log, (Log{"FixedUpdate", "Update", "LateUpdate", "OnGUI", "OnDisable", "OnDestroy"}));
}

TEST_F(LifecycleTest, HooksRunInTheOrderBehavioursWereAdded) {
  Ref<GameObject> a = GameObject::Create("A");
  Ref<GameObject> b = GameObject::Create("B");
  // Attached in the reverse of creation order, so the log tells the two orders apart.
  AddRecorder(b.raw(), "b");
  AddRecorder(a.raw(), "a");
  log.clear();
  world.Step(0.01);  // no fixed step yet
  EXPECT_EQ(log, (Log{"b:Start", "a:Start", "b:Update", "a:Update", "b:LateUpdate", "a:LateUpdate", "b:OnGUI",
                      "a:OnGUI"}));
}

TEST_F(LifecycleTest, ActivationDrivesAwakeEnableAndDisable) {
  Ref<GameObject> parent = GameObject::Create("Parent");
  Ref<GameObject> child = GameObject::Create("Child");
  child->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  Recorder* r = AddRecorder(child.raw());
  EXPECT_TRUE(log.empty());  // not active in the hierarchy: no Awake yet
  world.Step(kDt);
  EXPECT_TRUE(log.empty());

  parent->SetActive(true);
  EXPECT_EQ(log, (Log{"Awake", "OnEnable"}));
  log.clear();
  // Disabling the component and deactivating an ancestor give the same pair of hooks. Awake isn't
  // repeated by either.
  r->set_enabled(false);
  r->set_enabled(true);
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(log, (Log{"OnDisable", "OnEnable", "OnDisable", "OnEnable"}));
  log.clear();

  // Start has been pending since activation and still runs only once, despite the toggling before
  // it. FixedUpdate is absent because the behaviour hadn't started when the physics part of this
  // frame came.
  world.Step(kDt);
  EXPECT_EQ(log, (Log{"Start", "Update", "LateUpdate", "OnGUI"}));
}

TEST_F(LifecycleTest, StartWaitsForTheFirstFrameAfterBeingEnabled) {
  Ref<GameObject> go = GameObject::Create("A");
  Recorder* r = AddRecorder(go.raw());
  // Attaching has already run Awake and OnEnable, so what remains to be held back is Start. A
  // whole frame then passes without any hook.
  r->set_enabled(false);
  log.clear();
  world.Step(kDt);
  EXPECT_TRUE(log.empty());
  r->set_enabled(true);
  log.clear();
  world.Step(kDt);
  EXPECT_EQ(log, (Log{"Start", "Update", "LateUpdate", "OnGUI"}));
}

TEST_F(LifecycleTest, NeverAwokenBehaviourGetsNoDestroyHooks) {
  Ref<GameObject> go = GameObject::Create("A");
  go->SetActive(false);
  AddRecorder(go.raw());
  // OnDisable and OnDestroy answer an earlier Awake; this recorder sat on an inactive object and
  // never had one.
  Object::DestroyImmediate(go.raw());
  EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, DeferredDestroyKeepsObjectsUsableUntilTheEndOfTheFrame) {
  Ref<GameObject> go = GameObject::Create("A");
  Ref<GameObject> child = GameObject::Create("Child");
  child->transform()->SetParent(go->transform());
  // Holding a Ref to the recorder lets the test ask about it after the destroy without touching
  // freed memory.
  Ref<Recorder> r(AddRecorder(child.raw()));
  log.clear();

  Object::Destroy(go.raw());
  EXPECT_TRUE(go);  // still alive, only queued
  EXPECT_TRUE(go->IsPendingDestroy());
  EXPECT_TRUE(log.empty());
  world.Step(kDt);
  EXPECT_FALSE(go);
  EXPECT_FALSE(child);  // the subtree goes with it
  EXPECT_FALSE(r);
  // Only the last entry is compared, because the recorder stays active during this step and logs
  // its frame hooks first.
  EXPECT_EQ(log.back(), "OnDestroy");
}

TEST_F(LifecycleTest, ImmediateDestroyActsAtOnce) {
  Ref<GameObject> go = GameObject::Create("A");
  Ref<Recorder> r(AddRecorder(go.raw()));
  log.clear();
  Object::DestroyImmediate(go.raw());
  EXPECT_EQ(log, (Log{"OnDisable", "OnDestroy"}));
  EXPECT_FALSE(go);
  EXPECT_FALSE(r);
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  // raw() still returns the old pointer although go tests false, so this really passes a destroyed
  // object. The log size below proves no hook ran twice.
  Object::DestroyImmediate(go.raw());  // again: nothing
  Object::Destroy(static_cast<Object*>(nullptr));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsScaledSeconds) {
  Ref<GameObject> go = GameObject::Create("A");
  Object::Destroy(go.raw(), 0.5f);
  EXPECT_FALSE(go->IsPendingDestroy());
  // Four steps reach 0.4 s, short of the 0.5 s delay; two more reach 0.6 s. Nothing is checked at
  // 0.5 s itself, where rounding could decide the outcome.
  world.StepFrames(4, 0.1);
  EXPECT_TRUE(go);
  world.StepFrames(2, 0.1);
  EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  Ref<GameObject> go = GameObject::Create("A");
  Ref<Recorder> r(AddRecorder(go.raw()));
  Object::DestroyImmediate(r.raw());
  EXPECT_FALSE(r);
  EXPECT_TRUE(go);
  // The recorder is still held by r here, so the lookup must depend on the destroy and not on the
  // memory being released.
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, RefToADestroyedObjectTestsFalseLikeAnEmptyOne) {
  Ref<GameObject> empty;
  Ref<GameObject> go = GameObject::Create("A");
  Ref<GameObject> copy = go;
  EXPECT_FALSE(empty);
  EXPECT_TRUE(copy);
  Object::DestroyImmediate(go.raw());
  // The destroy went through go, yet copy turns false too: the test looks at the object's state,
  // not at whether the Ref holds a pointer.
  EXPECT_FALSE(copy);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_NE(copy.raw(), nullptr);  // memory stays while held: touching it is safe
  EXPECT_EQ(copy->name(), "A");
}

class Thrower : public Behaviour {
 public:
  void Update() override { throw std::runtime_error("update failed"); }
};

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
  tolva::test::LogCapture logs;
  Ref<GameObject> go = GameObject::Create("Bad");
  // The throwing behaviour is attached first, so its exception comes before the good recorder's
  // Update. If it escaped, "Update" and what follows would be missing from the log.
  go->AddComponent<Thrower>();
  AddRecorder(GameObject::Create("Good").raw());
  log.clear();
  world.Step(0.01);
  EXPECT_EQ(log, (Log{"Start", "Update", "LateUpdate", "OnGUI"}));
  auto exceptions = logs.Texts(LogType::Exception);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("update failed"), std::string::npos);
}

TEST_F(LifecycleTest, BehaviourAddedDuringAFrameStartsInTheNextOne) {
  class Spawner : public Behaviour {
   public:
    LifecycleTest* test = nullptr;
    void Update() override {
      // Without the flag, each later frame would attach another recorder.
      if (!spawned) test->AddRecorder(gameObject(), "late");
      spawned = true;
    }
    bool spawned = false;
  };
  Ref<GameObject> go = GameObject::Create("A");
  go->AddComponent<Spawner>()->test = this;
  world.Step(0.01);
  // Both hooks ran inside the spawner's Update, at the moment of attaching. The new behaviour gets
  // neither Start nor LateUpdate in that frame.
  EXPECT_EQ(log, (Log{"late:Awake", "late:OnEnable"}));
  log.clear();
  world.Step(0.01);
  EXPECT_EQ(log.front(), "late:Start");
}

TEST_F(LifecycleTest, ApplicationPauseReachesActiveBehaviours) {
  Ref<GameObject> go = GameObject::Create("A");
  AddRecorder(go.raw());
  log.clear();
  world.SetApplicationPaused(true);
  world.SetApplicationPaused(false);
  EXPECT_EQ(log, (Log{"Pause", "Resume"}));
}

TEST_F(LifecycleTest, PersistentObjectsSurviveDestroySceneObjects) {
  Ref<GameObject> scene = GameObject::Create("Scene");
  Ref<GameObject> boot = GameObject::Create("Boot");
  Ref<GameObject> manager = GameObject::Create("Manager");
  // Manager is never marked itself; it must become persistent through its parent Boot.
  manager->transform()->SetParent(boot->transform());
  Ref<GameObject> marked = GameObject::Create("MarkedChild");
  Ref<GameObject> markedRoot = GameObject::Create("MarkedRoot");
  marked->transform()->SetParent(markedRoot->transform());
  Object::DontDestroyOnLoad(boot.raw());
  Object::DontDestroyOnLoad(marked.raw());  // marks the whole tree, from its root

  world.DestroySceneObjects();
  EXPECT_FALSE(scene);
  EXPECT_TRUE(boot);
  EXPECT_TRUE(manager);
  EXPECT_TRUE(manager->persistent());
  EXPECT_TRUE(markedRoot);
  EXPECT_TRUE(marked);
}

}  // namespace
}  // namespace engine
