#include "engine/ui/ButtonClickedEvent.h"

#include <exception>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

void ButtonClickedEvent::AddListener(Listener listener) {
  if (listener) listeners_.push_back(std::move(listener));
}

void ButtonClickedEvent::Invoke() {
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
  ClassBuilder<ButtonClickedEvent>("engine", "ButtonClickedEvent")
      .Constructor<>()
      .Method("AddListener", &ButtonClickedEvent::AddListener, {"call"})
      .Method("RemoveAllListeners", &ButtonClickedEvent::RemoveAllListeners)
      .Method("Invoke", &ButtonClickedEvent::Invoke)
      .Property("listenerCount", &ButtonClickedEvent::listenerCount);
}
