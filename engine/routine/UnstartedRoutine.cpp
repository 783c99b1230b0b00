#include "engine/routine/UnstartedRoutine.h"

#include "engine/reflect/ValueTraits.h"
#include "engine/routine/Routine.h"

namespace engine {

namespace {

// Runs a step-function body as a C++ routine, forwarding each of its waits.
Routine RunBody(std::unique_ptr<RoutineBody> body) {
  Wait wait;
  while (body->Step(wait)) {
    switch (wait.kind) {
      case Wait::Kind::NextFrame: co_await NextFrame(); break;
      case Wait::Kind::EndOfFrame: co_await WaitForEndOfFrame(); break;
      case Wait::Kind::Seconds:
        co_await WaitForSeconds(static_cast<float>(wait.until - detail::RoutineClockNow()));
        break;
      case Wait::Kind::Until: co_await WaitUntil(std::move(wait.condition)); break;
      case Wait::Kind::Routine: co_await Coroutine(std::move(wait.routine)); break;
      case Wait::Kind::Operation:
        co_await WaitUntil([moveNext = std::move(wait.moveNext)] { return !moveNext || !moveNext(); });
        break;
    }
    wait = Wait{};
  }
}

}  // namespace

TypeDesc ValueTraits<std::unique_ptr<RoutineBody>>::Desc() {
  // Scripts pass a function or an unstarted routine, two kinds, so "any".
  return TypeDesc::Class(TypeDesc::Kind::Any, typeid(UnstartedRoutine), "Routine");
}

Value ValueTraits<std::unique_ptr<RoutineBody>>::To(std::unique_ptr<RoutineBody> body) {
  if (!body) return Value();
  return reflect_detail::MakeInstance(std::make_shared<UnstartedRoutine>(std::move(body)), typeid(UnstartedRoutine));
}

std::unique_ptr<RoutineBody> ValueTraits<std::unique_ptr<RoutineBody>>::From(const Value& v) {
  if (v.kind() == Value::Kind::Callable) {
    const Value::Callable& c = v.AsCallable();
    if (!c.routine) throw ReflectError("expected a routine, got a function that can't run as one");
    std::unique_ptr<RoutineBody> body = c.routine();
    if (!body) throw ReflectError("expected a routine, got a function whose environment is gone");
    return body;
  }
  if (void* p = reflect_detail::InstancePointer(v, typeid(UnstartedRoutine))) {
    std::unique_ptr<RoutineBody> body = static_cast<UnstartedRoutine*>(p)->Take();
    if (!body) throw ReflectError("the routine has already been started");
    return body;
  }
  reflect_detail::ThrowExpected("routine (a function or an unstarted routine)", v);
}

TypeDesc ValueTraits<Routine>::Desc() { return ValueTraits<std::unique_ptr<RoutineBody>>::Desc(); }

Value ValueTraits<Routine>::To(Routine routine) {
  if (!routine.valid()) return Value();
  return ValueTraits<std::unique_ptr<RoutineBody>>::To(routine.IntoBody(nullptr));
}

Routine ValueTraits<Routine>::From(const Value& v) {
  return RunBody(ValueTraits<std::unique_ptr<RoutineBody>>::From(v));
}

}  // namespace engine
