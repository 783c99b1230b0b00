#pragma once
// What a suspended routine waits for. The scheduler tests it once per frame,
// after the per-frame hooks, never in the frame in which it was set (so
// "next frame" really is the next frame), except end-of-frame waits, which
// resume at the end of the same frame.
#include <functional>
#include <memory>

namespace engine {

class RoutineState;

struct Wait {
  enum class Kind {
    NextFrame,   // resume next frame
    Seconds,     // resume once scaled time reaches `until`
    Until,       // resume once `condition()` is true
    Routine,     // resume once `routine` has finished or stopped
    Operation,   // resume on the first frame `moveNext()` returns false
    EndOfFrame,  // resume at the end of this frame
  };
  Kind kind = Kind::NextFrame;
  double until = 0;
  std::function<bool()> condition;
  std::function<bool()> moveNext;
  std::shared_ptr<RoutineState> routine;
  // `routine` was started by `co_await SomeRoutine()` and is part of this one:
  // stopping this routine stops it too.
  bool nested = false;
  long long setOnFrame = 0;
};

}  // namespace engine
