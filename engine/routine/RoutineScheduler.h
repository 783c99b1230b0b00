#pragma once
// Runs the routines of one world. Each frame, after the per-frame hooks, every
// routine whose wait is over is stepped once, in start order; routines waiting
// for the end of the frame are stepped after the after-frame hooks.
#include <memory>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {

class RoutineScheduler {
 public:
  // Starts a routine owned by `owner` (may be null for world-level routines)
  // and runs its first step at once.
  Coroutine Start(std::unique_ptr<RoutineBody> body, Behaviour* owner);
  Coroutine Start(Routine routine, Behaviour* owner);

  void Stop(const Coroutine& routine);
  void StopAll(Behaviour* owner);
  void StopEverything();

  // Called as each frame begins, so routines started during it count from it.
  void BeginFrame(long long frame) { frame_ = frame; }
  // One pass; `frame` and `now` are the frame count and scaled time.
  void Tick(long long frame, double now);
  void TickEndOfFrame(long long frame);

  size_t running() const;

 private:
  bool Ready(const RoutineState& s, long long frame, double now) const;
  void Step(const std::shared_ptr<RoutineState>& s, long long frame);
  void Compact();
  std::vector<std::shared_ptr<RoutineState>> routines_;
  long long frame_ = 0;
};

}  // namespace engine
