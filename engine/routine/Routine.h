#pragma once
// Routine: the C++20 coroutine type of resumable routines.
//
//   engine::Routine Blink(Ref<GameObject> go) {
//     while (go) {
//       co_await engine::WaitForSeconds(0.5f);   // scaled game time
//       co_await engine::NextFrame();
//       co_await engine::WaitUntil([&] { return ready; });
//       co_await someOperation;                 // anything with bool MoveNext()
//       co_await behaviour->StartCoroutine(Other());  // a started routine
//       co_await Other();                       // runs Other nested, waits for it
//     }
//   }
//   behaviour->StartCoroutine(Blink(go));
//
// A Routine does nothing until it is started; the first step runs inside
// StartCoroutine, up to the first wait. An exception thrown inside ends that
// routine only and is logged as an exception.
//
// GCC 12 destroys a lambda temporary written inside a co_await expression
// twice. A lambda that captures only references is harmless; one that owns
// something (a Ref, a shared_ptr) must be built first and then awaited:
//   engine::WaitUntil ready([request] { return request->isDone(); });
//   co_await std::move(ready);
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/routine/RoutineState.h"

namespace engine {

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};

class Routine;

namespace detail {
// Filled by the scheduler so awaitables can read the clock and start nested routines.
double RoutineClockNow();
long long RoutineFrameNow();
Coroutine StartNested(Routine routine, Behaviour* owner);

template <typename T>
concept HasMoveNext = requires(T& t) {
  { t.MoveNext() } -> std::convertible_to<bool>;
};
template <typename T>
concept PointerToMoveNext = requires(T p) {
  { p->MoveNext() } -> std::convertible_to<bool>;
};
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    Wait pending;
    std::exception_ptr error;
    Behaviour* owner = nullptr;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) { return Set(Wait::Kind::NextFrame); }
    std::suspend_always await_transform(WaitForEndOfFrame) { return Set(Wait::Kind::EndOfFrame); }
    std::suspend_always await_transform(WaitForSeconds w) {
      pending = Wait{};
      pending.kind = Wait::Kind::Seconds;
      pending.until = detail::RoutineClockNow() + w.seconds;
      return {};
    }
    std::suspend_always await_transform(WaitUntil w) {
      pending = Wait{};
      pending.kind = Wait::Kind::Until;
      pending.condition = std::move(w.condition);
      return {};
    }
    std::suspend_always await_transform(WaitWhile w) {
      pending = Wait{};
      pending.kind = Wait::Kind::Until;
      pending.condition = [c = std::move(w.condition)] { return !c(); };
      return {};
    }
    std::suspend_always await_transform(const Coroutine& started) {
      pending = Wait{};
      pending.kind = Wait::Kind::Routine;
      pending.routine = started.state();
      return {};
    }
    std::suspend_always await_transform(Routine nested);
    // A ready-made wait, as another step function produced it (forwarding).
    std::suspend_always await_transform(Wait w) {
      pending = std::move(w);
      return {};
    }
    // Any operation with MoveNext(): by reference (the caller keeps it alive),
    // or through a Ref / shared_ptr / pointer, which the wait holds.
    template <detail::HasMoveNext Op>
    std::suspend_always await_transform(Op& op) {
      return SetOperation([&op] { return static_cast<bool>(op.MoveNext()); });
    }
    template <detail::PointerToMoveNext P>
      requires(!detail::HasMoveNext<P>)
    std::suspend_always await_transform(P p) {
      return SetOperation([p = std::move(p)] { return static_cast<bool>(p->MoveNext()); });
    }

   private:
    std::suspend_always Set(Wait::Kind kind) {
      pending = Wait{};
      pending.kind = kind;
      return {};
    }
    std::suspend_always SetOperation(std::function<bool()> moveNext) {
      pending = Wait{};
      pending.kind = Wait::Kind::Operation;
      pending.moveNext = std::move(moveNext);
      return {};
    }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool valid() const { return static_cast<bool>(h_); }
  std::coroutine_handle<promise_type> handle() const { return h_; }

  // Turns the coroutine into a step function for the scheduler.
  std::unique_ptr<RoutineBody> IntoBody(Behaviour* owner);

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

inline std::suspend_always Routine::promise_type::await_transform(Routine nested) {
  pending = Wait{};
  pending.kind = Wait::Kind::Routine;
  pending.routine = detail::StartNested(std::move(nested), owner).state();
  pending.nested = true;
  return {};
}

}  // namespace engine
