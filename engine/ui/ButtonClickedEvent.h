#pragma once
// ButtonClickedEvent: what a button calls when clicked (Button::onClick).
//
// Two lists: the persistent calls set in content files (a target object, a
// method name and an optional string argument, sent as
// GameObject::SendMessage), and the listeners added at run time. Invoke runs
// the persistent calls first, then the listeners present when it starts, in
// the order they were added; a listener may add or remove listeners, which
// counts from the next Invoke. A listener that throws is logged and the
// others still run. RemoveAllListeners removes only the run-time listeners.
//
// Ownership: shared. The button and any script that holds its onClick keep
// it through a shared_ptr, so the event outlives whichever lets go last.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;

// A call set in a content file: `method` of the components of `target`,
// with `argument` (or none when it is empty). A call whose target is gone
// does nothing.
struct PersistentCall {
  Ref<GameObject> target;
  std::string method;
  std::string argument;
};

class ButtonClickedEvent {
 public:
  using Listener = std::function<void()>;

  // An empty function is ignored.
  void AddListener(Listener listener);
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  const std::vector<PersistentCall>& persistentCalls() const { return persistentCalls_; }
  void set_persistentCalls(std::vector<PersistentCall> calls) { persistentCalls_ = std::move(calls); }
  int GetPersistentEventCount() const { return static_cast<int>(persistentCalls_.size()); }
  void Invoke();

 private:
  std::vector<PersistentCall> persistentCalls_;
  std::vector<Listener> listeners_;
};

}  // namespace engine
