#pragma once
// One running routine. A routine is a step function: each step runs until the
// routine waits for something (see Wait) or ends. C++ coroutines (Routine.h)
// and Lua coroutines both implement RoutineBody, so the scheduler, `co_await`
// and scripts can wait on either kind.
#include <memory>
#include <string>

#include "engine/routine/Wait.h"

namespace engine {

class Behaviour;

class RoutineBody {
 public:
  virtual ~RoutineBody() = default;
  // Runs one step. Returns true if the routine now waits (and fills `wait`),
  // false if it has ended. An exception ends the routine; the scheduler logs it.
  virtual bool Step(Wait& wait) = 0;
};

class RoutineState {
 public:
  RoutineState(std::unique_ptr<RoutineBody> body, Behaviour* owner);

  bool finished() const { return finished_; }
  bool running() const { return running_; }
  Behaviour* owner() const { return owner_; }
  const Wait& wait() const { return wait_; }

  // Runs one step now. Used by the scheduler and for the first step at start.
  void Resume();
  // Ends the routine; its body is released once it isn't executing.
  void Stop();

 private:
  friend class RoutineScheduler;
  void StopNested();
  std::unique_ptr<RoutineBody> body_;
  Behaviour* owner_;  // cleared when the owner stops all its routines
  Wait wait_;
  bool finished_ = false;
  bool running_ = false;
};

// Handle of a started routine, as StartCoroutine returns it. Empty handles are
// fine everywhere a handle is taken.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool empty() const { return !state_; }
  explicit operator bool() const { return state_ != nullptr; }
  bool finished() const { return !state_ || state_->finished(); }
  const std::shared_ptr<RoutineState>& state() const { return state_; }
  friend bool operator==(const Coroutine& a, const Coroutine& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

}  // namespace engine
