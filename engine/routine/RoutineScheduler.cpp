/*
 * Keeps a world's started routines in one list, in start order, and steps them as their waits end.
 * A step resumes the body, which either fills the state's Wait or ends; the scheduler then stamps
 * that Wait with the frame number, which Ready compares on later passes. Finished states stay in
 * the list until Compact runs at the end of a pass or StopEverything clears it.
 */
#include "engine/routine/RoutineScheduler.h"

#include <exception>

#include "engine/log/Debug.h"

namespace engine {

namespace {
class CppRoutineBody final : public RoutineBody {
 public:
  explicit CppRoutineBody(Routine r) : routine_(std::move(r)) {}
  bool Step(Wait& wait) override;

 private:
  Routine routine_;
};
}  // namespace

RoutineState::RoutineState(std::unique_ptr<RoutineBody> body, Behaviour* owner)
    : body_(std::move(body)), owner_(owner) {}

void RoutineState::Resume() {
  if (finished_ || running_ || !body_) return;
  running_ = true;
  bool waits = false;
  try {
    waits = body_->Step(wait_);
  } catch (const std::exception& e) {
    Debug::LogException(std::string("Routine error: ") + e.what());
  } catch (...) {
    Debug::LogException("Routine error: unknown exception");
  }
  running_ = false;
  if (!waits || finished_) {
    if (waits) StopNested();  // stopped during its step, just after starting a nested routine
    finished_ = true;
    body_.reset();
  }
}

void RoutineState::Stop() {
  if (finished_) return;
  // Set before the nested stop and the body's release, so a Stop that comes back here during them
  // returns at once.
  finished_ = true;
  owner_ = nullptr;
  StopNested();
  if (!running_) body_.reset();  // a routine stopping itself is released when its step returns
}

void RoutineState::StopNested() {
  if (wait_.kind == Wait::Kind::Routine && wait_.nested && wait_.routine) wait_.routine->Stop();
}

Coroutine RoutineScheduler::Start(std::unique_ptr<RoutineBody> body, Behaviour* owner) {
  auto state = std::make_shared<RoutineState>(std::move(body), owner);
  // Listed before its first step, so that a StopAll for its owner made from within that step
  // reaches it.
  routines_.push_back(state);
  state->Resume();
  // Stamped after the step, which replaces the whole Wait. Started on frame 7, a NextFrame wait is
  // held back while 7 >= 7 and resumes on frame 8.
  state->wait_.setOnFrame = frame_;
  return Coroutine(state);
}

Coroutine RoutineScheduler::Start(Routine routine, Behaviour* owner) {
  if (!routine.valid()) return {};
  return Start(routine.IntoBody(owner), owner);
}

void RoutineScheduler::Stop(const Coroutine& routine) {
  if (routine.state()) routine.state()->Stop();
}

void RoutineScheduler::StopAll(Behaviour* owner) {
  if (!owner) return;
  for (auto& s : routines_)
    if (s->owner_ == owner) s->Stop();
}

void RoutineScheduler::StopEverything() {
  for (auto& s : routines_) s->Stop();
  routines_.clear();
}

bool RoutineScheduler::Ready(const RoutineState& s, long long frame, double now) const {
  const Wait& w = s.wait_;
  if (w.setOnFrame >= frame) return false;
  switch (w.kind) {
    case Wait::Kind::NextFrame: return true;
    case Wait::Kind::EndOfFrame: return false;
    case Wait::Kind::Seconds: return now >= w.until;
    case Wait::Kind::Until: return !w.condition || w.condition();
    case Wait::Kind::Routine: return !w.routine || w.routine->finished();
    case Wait::Kind::Operation: return !w.moveNext || !w.moveNext();
  }
  return true;
}

void RoutineScheduler::Step(const std::shared_ptr<RoutineState>& s, long long frame) {
  s->Resume();
  s->wait_.setOnFrame = frame;
}

void RoutineScheduler::Tick(long long frame, double now) {
  frame_ = frame;
  // Routines started during this pass get their first step at once and wait from then on.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    // An index and a copied shared_ptr, not an iterator or reference: a step may start routines,
    // and their push_back can reallocate the list.
    auto s = routines_[i];
    if (s->finished_ || s->running_) continue;
    bool ready = false;
    try {
      ready = Ready(*s, frame, now);
    } catch (const std::exception& e) {
      Debug::LogException(std::string("Routine wait error: ") + e.what());
      s->Stop();
      continue;
    }
    if (ready) Step(s, frame);
  }
  Compact();
}

void RoutineScheduler::TickEndOfFrame(long long frame) {
  frame_ = frame;
  // Chosen before any resumes, so a routine that waits for the end of the frame
  // again resumes at the end of the next frame.
  std::vector<std::shared_ptr<RoutineState>> due;
  for (auto& s : routines_)
    if (!s->finished_ && !s->running_ && s->wait_.kind == Wait::Kind::EndOfFrame) due.push_back(s);
  // A routine stopped by an earlier step of this loop is still in `due`, but Resume returns at
  // once for a finished state.
  for (auto& s : due) Step(s, frame);
  Compact();
}

void RoutineScheduler::Compact() {
  std::erase_if(routines_, [](const auto& s) { return s->finished_; });
}

size_t RoutineScheduler::running() const {
  size_t n = 0;
  for (auto& s : routines_)
    if (!s->finished_) ++n;
  return n;
}

bool CppRoutineBody::Step(Wait& wait) {
  auto h = routine_.handle();
  if (!h || h.done()) return false;
  h.resume();
  // Tested before done(), because a coroutine that threw is also at its final suspend point and
  // would look like a normal end.
  if (h.promise().error) {
    auto err = std::exchange(h.promise().error, nullptr);
    std::rethrow_exception(err);
  }
  if (h.done()) return false;
  wait = std::move(h.promise().pending);
  return true;
}

std::unique_ptr<RoutineBody> Routine::IntoBody(Behaviour* owner) {
  // The promise needs the owner before the first step, where a nested co_await already passes it
  // on to StartNested. The move below leaves this Routine invalid.
  if (h_) h_.promise().owner = owner;
  return std::make_unique<CppRoutineBody>(std::move(*this));
}

}  // namespace engine
