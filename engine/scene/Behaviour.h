#pragma once
// Behaviour: a component with lifecycle hooks and routines.
//
// Lifecycle contract (held by the tests):
//  - Awake: once, when the component is first active in the hierarchy (at
//    AddComponent if its object is active, else at the first activation).
//  - OnEnable / OnDisable: each time the behaviour becomes enabled and active
//    in the hierarchy, and leaves that state (also before destruction).
//  - Start: once, before the first Update, in the frame after the behaviour
//    first became enabled (step 4 below).
//  - Destroy: OnDisable (if enabled), then OnDestroy (if Awake ran); all its
//    routines stop. Deactivating the object also stops its routines.
//  - OnApplicationPause / OnApplicationFocus / OnApplicationQuit when the
//    application reports those events.
// One frame of a world runs:
//  1. time advances (scaled and unscaled);
//  2. fixed steps of fixedDeltaTime accumulate: FixedUpdate of every enabled behaviour
//     (at most maximumDeltaTime of steps per frame, see Time.h);
//  3. queued input and messages are delivered (window input: keys, pointer events,
//     focus and pause; posted work, platform messages, worker-thread log events);
//  4. Start of behaviours that have not started;
//  5. Update;
//  6. routines resume (next frame, seconds, conditions, routines, operations);
//  7. LateUpdate;
//  8. OnGUI, rendering (every camera by depth, then the screen overlay),
//     end-of-frame routine waits, presenting the frame, then deferred destroys;
//     then the sound mixer is handed what the sources play.
// Hooks run in the order the behaviours were added. A hook that throws is
// logged as an exception; the frame goes on. A behaviour added during a frame
// starts in the next frame. Objects destroyed with Destroy() stay usable
// until step 8.
#include <memory>

#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace engine {

class World;

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool isActiveAndEnabled() const { return on_; }

  // Runs the routine's first step now; later steps follow the frame order.
  // Fails with an error line (empty handle) if the behaviour isn't active.
  Coroutine StartCoroutine(Routine routine);
  Coroutine StartCoroutine(std::unique_ptr<RoutineBody> body);
  void StopCoroutine(const Coroutine& routine);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

  bool started() const { return started_; }

 protected:
  Behaviour() = default;
  void OnAttached() override;
  void OnComponentDestroy() override;

 private:
  friend class GameObject;
  friend class World;
  // Re-evaluates enabled-and-active and runs Awake/OnEnable/OnDisable as needed.
  void RefreshActivation();
  bool enabled_ = true;
  bool awoken_ = false;
  bool on_ = false;
  bool started_ = false;
};

}  // namespace engine
