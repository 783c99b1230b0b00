/*
 * Keeps the frame clocks and answers queries about them. Advance moves the clocks by one frame;
 * the static functions look up the current world's TimeState on each call, so what they report
 * changes with the world. While inFixedStep is set, time and deltaTime switch to the physics
 * values, but timeAsDouble and the unscaled values do not. The setters check their input before
 * writing, so a refused value leaves the state as it was.
 */
#include "engine/time/Time.h"

#include <algorithm>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/world/World.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

// The cap comes before the scale: with the default maximum of 1/3 s, a 2 s stall at timeScale 2
// gives a deltaTime of 2/3 s, while unscaledTime moves the full 2 s. A negative step counts as 0
// but still adds a frame.
void TimeState::Advance(double realStep) {
  realStep = std::max(0.0, realStep);
  unscaledDeltaTime = realStep;
  unscaledTime += realStep;
  deltaTime = std::min(realStep, maximumDeltaTime) * timeScale;
  time += deltaTime;
  ++frameCount;
}

namespace {
TimeState& State() {
  static TimeState detached;  // used only when no world exists
  World* w = World::Current();
  return w ? w->time() : detached;
}
}  // namespace

float Time::time() {
  auto& s = State();
  return static_cast<float>(s.inFixedStep ? s.fixedTime : s.time);
}
float Time::deltaTime() {
  auto& s = State();
  return static_cast<float>(s.inFixedStep ? s.fixedDeltaTime * s.timeScale : s.deltaTime);
}
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(State().unscaledDeltaTime); }
void Time::DeltaTimes(float* scaled, float* unscaled) {
  auto& s = State();
  *scaled = static_cast<float>(s.inFixedStep ? s.fixedDeltaTime * s.timeScale : s.deltaTime);
  *unscaled = static_cast<float>(s.unscaledDeltaTime);
}
float Time::fixedTime() { return static_cast<float>(State().fixedTime); }
float Time::fixedDeltaTime() { return static_cast<float>(State().fixedDeltaTime); }
void Time::SetFixedDeltaTime(float seconds) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(seconds >= kMinFixedDeltaTime && seconds <= kMaxFixedDeltaTime)) {
    // The message spells out the bounds as text; this stops the build when a constant changes
    // without it.
    static_assert(kMinFixedDeltaTime == 0.0001f && kMaxFixedDeltaTime == 10.0f, "the line names the bounds");
    Debug::LogError(Format("Time.fixedDeltaTime {0} refused: it must lie between 0.0001 and 10 seconds", seconds));
    return;
  }
  State().fixedDeltaTime = seconds;
}
float Time::timeScale() { return static_cast<float>(State().timeScale); }
void Time::SetTimeScale(float scale) {
  // Negated to catch NaN as well. Negative scales pass this test and are raised to 0 below.
  if (!(scale <= kMaxTimeScale)) {
    Debug::LogError(Format("Time.timeScale {0} refused: it must lie between 0 and {1}", scale, kMaxTimeScale));
    return;
  }
  State().timeScale = std::max(0.0f, scale);
}
float Time::realtimeSinceStartup() {
  auto elapsed = std::chrono::steady_clock::now() - State().startup;
  return std::chrono::duration<float>(elapsed).count();
}
int Time::frameCount() { return static_cast<int>(State().frameCount); }
double Time::timeAsDouble() { return State().time; }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Time>("engine", "Time")
      .Static()
      .StaticProperty("time", &Time::time)
      .StaticProperty("deltaTime", &Time::deltaTime)
      .StaticProperty("unscaledTime", &Time::unscaledTime)
      .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
      .StaticProperty("fixedTime", &Time::fixedTime)
      .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime)
      .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale)
      .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup)
      .StaticProperty("frameCount", &Time::frameCount);
}
