/*
 * Runs the calls of a click in two passes, content-file calls before run-time listeners. Each pass
 * walks a copy of its list and catches exceptions call by call, so neither a changed list nor a
 * failing call cuts it short.
 */
#include "engine/ui/ButtonClickedEvent.h"

#include <exception>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"

namespace engine {

void ButtonClickedEvent::AddListener(Listener listener) {
  // Calling an empty std::function throws, so it is kept out here and Invoke need not test for it.
  if (listener) listeners_.push_back(std::move(listener));
}

void ButtonClickedEvent::Invoke() {
  // Copies: a call may change either list.
  const std::vector<PersistentCall> persistent = persistentCalls_;
  for (const PersistentCall& call : persistent) {
    Ref<GameObject> target = call.target;
    if (!target || call.method.empty()) continue;
    try {
      target->SendMessage(call.method, call.argument);
    } catch (const std::exception& e) {
      // Only std::exception carries a text to log; the second handler catches whatever else is
      // thrown, which would otherwise leave Invoke and skip the remaining calls.
      Debug::LogException(std::string("Button click call failed: ") + e.what());
    } catch (...) {
      Debug::LogException("Button click call failed");
    }
  }
  // Copied only now, so a listener that a persistent call has just added or removed already counts
  // in this click.
  std::vector<Listener> calls = listeners_;
  for (auto& call : calls) {
    try {
      call();
    } catch (const std::exception& e) {
      Debug::LogException(std::string("Button click listener failed: ") + e.what());
    } catch (...) {
      Debug::LogException("Button click listener failed");
    }
  }
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PersistentCall>("engine", "PersistentCall")
      .Constructor<>()
      .Field("target", &PersistentCall::target)
      .Field("method", &PersistentCall::method)
      .Field("argument", &PersistentCall::argument);
  ClassBuilder<ButtonClickedEvent>("engine", "ButtonClickedEvent")
      .Constructor<>()
      .Method("AddListener", &ButtonClickedEvent::AddListener, {"call"})
      .Method("RemoveAllListeners", &ButtonClickedEvent::RemoveAllListeners)
      .Method("Invoke", &ButtonClickedEvent::Invoke)
      .Property("listenerCount", &ButtonClickedEvent::listenerCount)
      .Method("GetPersistentEventCount", &ButtonClickedEvent::GetPersistentEventCount);
}
