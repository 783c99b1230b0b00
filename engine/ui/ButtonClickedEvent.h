#pragma once
// ButtonClickedEvent: the list of functions a button calls when clicked
// (Button::onClick).
//
// Invoke calls the listeners present when it starts, in the order they were
// added; a listener may add or remove listeners, which counts from the next
// Invoke. A listener that throws is logged and the others still run.
//
// Ownership: shared. The button and any script that holds its onClick keep
// it through a shared_ptr, so the event outlives whichever lets go last.
#include <functional>
#include <vector>

namespace engine {

class ButtonClickedEvent {
 public:
  using Listener = std::function<void()>;

  // An empty function is ignored.
  void AddListener(Listener listener);
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke();

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine
