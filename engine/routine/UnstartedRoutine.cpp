#include "engine/routine/UnstartedRoutine.h"

#include "engine/reflect/ValueTraits.h"
#include "engine/routine/Routine.h"

namespace engine {

namespace {

// Runs a step-function body as a C++ routine, forwarding each of its waits as
// it is (no lambda in a co_await operand: GCC 12 destroys such temporaries twice).
Routine RunBody(std::unique_ptr<RoutineBody> body) {
  Wait wait;
  while (body->Step(wait)) {
    co_await std::move(wait);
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
