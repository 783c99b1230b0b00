#pragma once
// UnstartedRoutine: a routine that has been made but not started, as it
// crosses to scripts. A C++ method that returns a Routine hands scripts one of
// these; the script starts it (behaviour:StartCoroutine(r)) or waits for it
// (coroutine.yield(r) inside a script routine). Its body can be taken once:
// a routine runs at most once.
//
// The Value conversions of routine parameters and results
// (ValueTraits<Routine>, ValueTraits<std::unique_ptr<RoutineBody>>) are
// defined with it.
#include <memory>

#include "engine/routine/RoutineState.h"

namespace engine {

class UnstartedRoutine {
 public:
  explicit UnstartedRoutine(std::unique_ptr<RoutineBody> body) : body_(std::move(body)) {}
  // The body on the first call, null afterwards.
  std::unique_ptr<RoutineBody> Take() { return std::move(body_); }
  bool taken() const { return !body_; }

 private:
  std::unique_ptr<RoutineBody> body_;
};

}  // namespace engine
