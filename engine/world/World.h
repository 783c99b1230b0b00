#pragma once
// World: one running engine instance: its scene objects, time, routines,
// application facts, posted work and deferred destroys, and the frame loop
// (see Behaviour.h for the order of one frame).
//
// The world constructed last is the current one (World::Current()), which the
// static facades (Time, Application, GameObject::Find, Object::Destroy) use.
// Tests build a fresh world per test and step it with a fixed time step; the
// host runs one in real time at the application's target frame rate.
// Destroying a world closes its sound output, destroys all of its objects
// and stops its routines.
//
// Input and sound: the world owns an InputSystem (the window back end hands
// it every SDL event; applied in step 3) and an AudioMixer (handed the
// sources' state in step 8; silent until an output is opened).
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/app/Application.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace engine {

class AudioMixer;
class InputSystem;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* Current();

  // No frame runs more physics steps than this, whatever its time settings.
  static constexpr long long kMaxFixedStepsPerFrame = 10000;

  TimeState& time() { return time_; }
  ApplicationState& app() { return app_; }
  RoutineScheduler& routines() { return routines_; }
  InputSystem& input() { return *input_; }
  AudioMixer& audio() { return *audio_; }

  // Runs one frame whose real step is `dt` seconds (the deterministic clock).
  void Step(double dt = 1.0 / 60.0);
  void StepFrames(int frames, double dt = 1.0 / 60.0);
  // Steps until `done()` is true or `maxFrames` ran; returns done().
  bool StepUntil(const std::function<bool()>& done, int maxFrames, double dt = 1.0 / 60.0);
  // Runs frames in real time, paced at Application::targetFrameRate() (no
  // pacing when it is <= 0), until Application::Quit or until `maxSeconds`
  // (when > 0) of real time have passed. Returns true if the application quit.
  bool Run(double maxSeconds = 0);
  // As Run, until the clock reaches `deadline`.
  bool RunUntil(std::chrono::steady_clock::time_point deadline);
  // With `seconds` > 0, Run and RunUntil step every frame by exactly that
  // much (still paced in real time), so a run repeats frame by frame; 0
  // goes back to the real step.
  void SetFrameStep(double seconds) { frameStep_ = seconds; }

  // Runs `fn` on the main thread in step 3 of the next frame. Safe from any thread.
  void Post(std::function<void()> fn);

  // The application's pause and focus events, sent to every active behaviour.
  void SetApplicationPaused(bool paused);
  void SetApplicationFocused(bool focused);

  const std::vector<Ref<GameObject>>& roots() const { return roots_; }
  // Every object in hierarchy order, optionally including inactive ones.
  std::vector<GameObject*> AllObjects(bool includeInactive) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* go : AllObjects(includeInactive))
      if (T* c = go->GetComponent<T>()) return c;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* go : AllObjects(includeInactive))
      for (T* c : go->GetComponents<T>()) out.push_back(c);
    return out;
  }
  // A per-world instance of T (default-constructed on first use), destroyed
  // with the world after its objects. Engine modules keep their world state
  // here (scene list, Java class registry, ...) instead of in globals.
  template <typename T>
  T& Service() {
    auto& slot = services_[std::type_index(typeid(T))];
    if (!slot) {
      slot = std::make_shared<T>();
      serviceOrder_.push_back(slot);
    }
    return *static_cast<T*>(slot.get());
  }

  // Destroys at once every root object that does not survive scene loads.
  void DestroySceneObjects();

  // The presentation part of step 8, installed by the render module (which
  // sits above the world): `render` runs after the GUI pass and before the
  // end-of-frame waits (so they can read back what was drawn), `present`
  // after those waits. Empty functions remove them.
  void SetPresentation(std::function<void()> render, std::function<void()> present);

  // Used by the object model.
  void QueueDestroy(Ref<Object> obj, float delay);
  void AddRoot(GameObject* go);
  void RemoveRoot(GameObject* go);
  void RegisterBehaviour(Behaviour* b);

 private:
  template <typename Fn>
  void ForEachBehaviour(bool needStarted, Fn&& fn);
  bool RunLoop(const std::chrono::steady_clock::time_point* deadline);
  void RunFixedSteps();
  void DeliverPosted();
  void StartPending();
  void ProcessDestroys();

  World* previous_;
  TimeState time_;
  ApplicationState app_;
  RoutineScheduler routines_;
  std::vector<Ref<GameObject>> roots_;
  std::vector<Ref<Behaviour>> behaviours_;
  struct PendingDestroy {
    Ref<Object> obj;
    double due;
  };
  std::vector<PendingDestroy> destroys_;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  std::chrono::steady_clock::time_point lastRealFrame_;
  double frameStep_ = 0;
  bool tearingDown_ = false;
  std::function<void()> render_;
  std::function<void()> present_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<AudioMixer> audio_;
};

// Runs a hook and logs what it throws, so one faulty hook can't stop the frame.
void InvokeGuarded(const char* what, Object* who, const std::function<void()>& fn);

}  // namespace engine
