#pragma once
// The value-changed events of UI controls: a list of functions called with
// the new value (Toggle: bool, Slider: float, ScrollRect: Vector2,
// InputField: string). Same rules as ButtonClickedEvent: Invoke calls the
// listeners present when it starts, in the order added; a listener that
// throws is logged and the others still run.
//
// Ownership: shared (the control and scripts hold it through a shared_ptr).
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/log/Debug.h"

namespace engine {

template <typename T>
class UIValueEvent {
 public:
  using Listener = std::function<void(T)>;

  void AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke(const T& value) {
    std::vector<Listener> calls = listeners_;
    for (auto& call : calls) {
      try {
        call(value);
      } catch (const std::exception& e) {
        Debug::LogException(std::string("UI value listener failed: ") + e.what());
      } catch (...) {
        Debug::LogException("UI value listener failed");
      }
    }
  }

 private:
  std::vector<Listener> listeners_;
};

using BoolEvent = UIValueEvent<bool>;
using FloatEvent = UIValueEvent<float>;
using Vector2Event = UIValueEvent<Vector2>;
using StringEvent = UIValueEvent<std::string>;

}  // namespace engine
