/*
 * Turns changes of the enabled flag, the object's activity and destruction into Awake, OnEnable,
 * OnDisable and OnDestroy calls, and ties routines to that life. RefreshActivation compares the
 * wanted state with awoken_ and on_, so calling it again with nothing changed runs no callback.
 * Routines go to the world's scheduler with this behaviour as owner, which is how they are stopped
 * together.
 */
#include "engine/scene/Behaviour.h"

#include "engine/log/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void Behaviour::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  RefreshActivation();
}

void Behaviour::OnAttached() {
  if (World* w = gameObject()->world()) w->RegisterBehaviour(this);
  RefreshActivation();
}

void Behaviour::RefreshActivation() {
  GameObject* go = gameObject();
  bool activeInHierarchy = go && !go->IsDestroyed() && go->activeInHierarchy() && !IsDestroyed();
  if (activeInHierarchy && !awoken_) {
    // Set before the call, because Awake may change `enabled` and so re-enter this method. Awake
    // runs even while disabled; only OnEnable waits for enabled_.
    awoken_ = true;
    InvokeGuarded("Awake", this, [this] { Awake(); });
    if (IsDestroyed()) return;  // Awake may destroy its own object
  }
  // Reads enabled_ after Awake, so a behaviour that disables itself there gets no OnEnable.
  bool want = activeInHierarchy && enabled_;
  if (want && !on_) {
    on_ = true;
    InvokeGuarded("OnEnable", this, [this] { OnEnable(); });
  } else if (!want && on_) {
    on_ = false;
    InvokeGuarded("OnDisable", this, [this] { OnDisable(); });
  }
  // Routines end when the object is deactivated (not when only disabled).
  if (!activeInHierarchy) StopAllCoroutines();
}

void Behaviour::OnComponentDestroy() {
  if (on_) {
    on_ = false;
    InvokeGuarded("OnDisable", this, [this] { OnDisable(); });
  }
  StopAllCoroutines();
  // A behaviour that never woke gets no OnDestroy.
  if (awoken_) InvokeGuarded("OnDestroy", this, [this] { OnDestroy(); });
  StopAllCoroutines();  // OnDestroy may have started one
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  return StartCoroutine(routine.IntoBody(this));
}

Coroutine Behaviour::StartCoroutine(std::unique_ptr<RoutineBody> body) {
  GameObject* go = gameObject();
  World* w = go ? go->world() : nullptr;
  // The object's activity counts here, not `enabled`, so a disabled behaviour can still start
  // routines. A refused body is destroyed without having run a step.
  if (!w || IsDestroyed() || !go->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + (go ? go->name() : std::string()) +
                    "' is inactive or destroyed");
    return {};
  }
  return w->routines().Start(std::move(body), this);
}

void Behaviour::StopCoroutine(const Coroutine& routine) {
  // A handle to another behaviour's routine is ignored. So is one already stopped, since Stop
  // clears its owner.
  if (routine.state() && routine.state()->owner() == this) routine.state()->Stop();
}

void Behaviour::StopAllCoroutines() {
  GameObject* go = gameObject();
  if (World* w = go ? go->world() : nullptr) w->routines().StopAll(this);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Behaviour>("engine", "Behaviour")
      .Base<Component>()
      .Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled)
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
      // A script passes a function (run as a script routine) or a routine a
      // C++ method returned; the handle stops it.
      .Method("StartCoroutine", Overload<std::unique_ptr<RoutineBody>>(&Behaviour::StartCoroutine), {"routine"})
      .Method("StopCoroutine",
              [](Behaviour& b, const std::shared_ptr<Coroutine>& routine) {
                if (routine) b.StopCoroutine(*routine);
              },
              {"routine"})
      .Method("StopAllCoroutines", &Behaviour::StopAllCoroutines);
}
