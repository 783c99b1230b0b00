#include "engine/world/World.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/audio/AudioMixer.h"
#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"

namespace engine {

namespace {
World* g_current = nullptr;
}

World* World::Current() { return g_current; }

World::World()
    : previous_(g_current),
      lastRealFrame_(std::chrono::steady_clock::now()),
      input_(std::make_unique<InputSystem>(*this)),
      audio_(std::make_unique<AudioMixer>(*this)) {
  g_current = this;
  LogHub::Get().SetMainThread(std::this_thread::get_id());
}

World::~World() {
  tearingDown_ = true;
  // First, so no device thread mixes while the objects go and a WAV is finished.
  audio_->Close();
  routines_.StopEverything();
  // Children die with their roots; copy first since destroying edits the list.
  auto roots = roots_;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) Object::DestroyImmediate(it->raw());
  roots_.clear();
  behaviours_.clear();
  destroys_.clear();
  routines_.StopEverything();
  render_ = nullptr;
  present_ = nullptr;
  // Newest service first, as later ones may use earlier ones.
  services_.clear();
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
  g_current = previous_;
}

void InvokeGuarded(const char* what, Object* who, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogException(std::string(what) + " of " + (who ? who->name() : std::string("?")) + " failed: " + e.what());
  } catch (...) {
    Debug::LogException(std::string(what) + " of " + (who ? who->name() : std::string("?")) + " failed");
  }
}

template <typename Fn>
void World::ForEachBehaviour(bool needStarted, Fn&& fn) {
  // Behaviours added while iterating wait for the next frame.
  size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i].raw();
    if (b->IsDestroyed() || !b->on_ || (needStarted && !b->started_)) continue;
    fn(b);
  }
}

void World::Step(double dt) {
  World* saved = g_current;
  g_current = this;
  routines_.BeginFrame(time_.frameCount + 1);
  // 1. time
  time_.Advance(dt);
  // 2. fixed steps
  RunFixedSteps();
  // 3. input, messages, posted work (the input's pointer events are posted,
  // so they are delivered in this same step)
  input_->ProcessFrame();
  LogHub::Get().DeliverQueued();
  DeliverPosted();
  // 4. first-frame hooks
  StartPending();
  // 5. per-frame hooks
  ForEachBehaviour(true, [](Behaviour* b) { InvokeGuarded("Update", b, [b] { b->Update(); }); });
  // 6. routines
  routines_.Tick(time_.frameCount, time_.time);
  // 7. after-frame hooks
  ForEachBehaviour(true, [](Behaviour* b) { InvokeGuarded("LateUpdate", b, [b] { b->LateUpdate(); }); });
  // 8. GUI, rendering, end-of-frame waits, presenting, deferred destroys
  ForEachBehaviour(true, [](Behaviour* b) { InvokeGuarded("OnGUI", b, [b] { b->OnGUI(); }); });
  if (render_) InvokeGuarded("Rendering", nullptr, render_);
  routines_.TickEndOfFrame(time_.frameCount);
  if (present_) InvokeGuarded("Presenting", nullptr, present_);
  ProcessDestroys();
  std::erase_if(behaviours_, [](const Ref<Behaviour>& b) { return b->IsDestroyed(); });
  audio_->EndFrame();
  g_current = saved;
}

void World::RunFixedSteps() {
  time_.fixedAccumulator += time_.deltaTime;
  const double step = time_.fixedDeltaTime;
  if (!(step > 0)) return;
  // At most maximumDeltaTime of steps per frame, and one more for the last
  // frame's remainder: a time scale or step that asks for more would only
  // fall further behind, so the rest is dropped, as after a stall.
  // Within Time's bounds that is at most a few thousand; kMaxFixedStepsPerFrame
  // holds whatever TimeState is given.
  const double perFrame = std::ceil((std::max(time_.maximumDeltaTime, step) + step) / step);
  const long long maxSteps = perFrame < kMaxFixedStepsPerFrame ? static_cast<long long>(perFrame) : kMaxFixedStepsPerFrame;
  // Guard against float drift leaving a step a hair short.
  for (long long steps = 0; time_.fixedAccumulator + 1e-9 >= step; ++steps) {
    if (steps == maxSteps) {
      time_.fixedAccumulator = std::fmod(time_.fixedAccumulator, step);
      break;
    }
    // The frame's step throughout: a hook that sets a new one changes the next frame.
    time_.fixedAccumulator -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    ForEachBehaviour(true, [](Behaviour* b) { InvokeGuarded("FixedUpdate", b, [b] { b->FixedUpdate(); }); });
    time_.inFixedStep = false;
  }
}

void World::StartPending() {
  size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i].raw();
    if (b->IsDestroyed() || !b->on_ || b->started_) continue;
    b->started_ = true;
    InvokeGuarded("Start", b, [b] { b->Start(); });
  }
}

void World::StepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

bool World::StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames && !done(); ++i) Step(dt);
  return done();
}

bool World::Run(double maxSeconds) {
  using clock = std::chrono::steady_clock;
  if (!(maxSeconds > 0)) return RunLoop(nullptr);
  // About 30 years at most, so the clock arithmetic stays in range.
  const auto limit = std::chrono::duration<double>(std::min(maxSeconds, 1e9));
  const clock::time_point deadline = clock::now() + std::chrono::duration_cast<clock::duration>(limit);
  return RunLoop(&deadline);
}

bool World::RunUntil(std::chrono::steady_clock::time_point deadline) { return RunLoop(&deadline); }

bool World::RunLoop(const std::chrono::steady_clock::time_point* deadline) {
  using clock = std::chrono::steady_clock;
  lastRealFrame_ = clock::now();
  while (!app_.quitRequested) {
    if (deadline && clock::now() >= *deadline) break;
    auto frameStart = clock::now();
    double dt = frameStep_ > 0 ? frameStep_ : std::chrono::duration<double>(frameStart - lastRealFrame_).count();
    lastRealFrame_ = frameStart;
    Step(dt);
    int fps = app_.targetFrameRate;
    if (fps > 0) {
      auto next = frameStart + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
      std::this_thread::sleep_until(deadline ? std::min(next, *deadline) : next);
    }
  }
  if (app_.quitRequested) {
    ForEachBehaviour(false, [](Behaviour* b) { InvokeGuarded("OnApplicationQuit", b, [b] { b->OnApplicationQuit(); }); });
  }
  return app_.quitRequested;
}

void World::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(fn));
}

void World::DeliverPosted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    batch.swap(posted_);
  }
  for (auto& fn : batch) InvokeGuarded("Posted work", nullptr, fn);
}

void World::SetApplicationPaused(bool paused) {
  ForEachBehaviour(false, [paused](Behaviour* b) {
    InvokeGuarded("OnApplicationPause", b, [b, paused] { b->OnApplicationPause(paused); });
  });
}

void World::SetApplicationFocused(bool focused) {
  ForEachBehaviour(false, [focused](Behaviour* b) {
    InvokeGuarded("OnApplicationFocus", b, [b, focused] { b->OnApplicationFocus(focused); });
  });
}

namespace {
void Collect(Transform* t, bool includeInactive, std::vector<GameObject*>& out) {
  GameObject* go = t->gameObject();
  if (!go || go->IsDestroyed()) return;
  if (!includeInactive && !go->activeSelf()) return;  // an inactive object hides its subtree
  out.push_back(go);
  for (auto& child : t->children()) Collect(child.raw(), includeInactive, out);
}
}  // namespace

std::vector<GameObject*> World::AllObjects(bool includeInactive) const {
  std::vector<GameObject*> out;
  auto roots = roots_;
  for (auto& r : roots)
    if (r) Collect(r->transform(), includeInactive, out);
  return out;
}

void World::DestroySceneObjects() {
  auto roots = roots_;
  for (auto& r : roots)
    if (r && !r->persistent()) Object::DestroyImmediate(r.raw());
}

void World::SetPresentation(std::function<void()> render, std::function<void()> present) {
  render_ = std::move(render);
  present_ = std::move(present);
}

void World::QueueDestroy(Ref<Object> obj, float delay) {
  if (tearingDown_) return;
  destroys_.push_back({std::move(obj), time_.time + std::max(0.0f, delay)});
}

void World::ProcessDestroys() {
  // Destroying can queue more (OnDestroy may call Destroy); take what is due now.
  std::vector<PendingDestroy> due;
  std::vector<PendingDestroy> later;
  for (auto& d : destroys_) (d.due <= time_.time + 1e-9 ? due : later).push_back(std::move(d));
  destroys_ = std::move(later);
  for (auto& d : due) Object::DestroyImmediate(d.obj.raw());
}

void World::AddRoot(GameObject* go) {
  if (tearingDown_) return;
  if (std::find(roots_.begin(), roots_.end(), go) == roots_.end()) roots_.push_back(Ref<GameObject>(go));
}

void World::RemoveRoot(GameObject* go) {
  auto it = std::find(roots_.begin(), roots_.end(), go);
  if (it != roots_.end()) roots_.erase(it);
}

void World::RegisterBehaviour(Behaviour* b) { behaviours_.push_back(Ref<Behaviour>(b)); }

namespace detail {
double RoutineClockNow() {
  World* w = World::Current();
  return w ? w->time().time : 0.0;
}
long long RoutineFrameNow() {
  World* w = World::Current();
  return w ? w->time().frameCount : 0;
}
Coroutine StartNested(Routine routine, Behaviour* owner) {
  World* w = World::Current();
  if (!w) return {};
  return w->routines().Start(std::move(routine), owner);
}
}  // namespace detail

}  // namespace engine
