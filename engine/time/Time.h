#pragma once
// Frame time of the current world (`engine.Time` for scripts).
//
// Scaled time advances by the frame's real step times the time scale (the
// step is capped at maximumDeltaTime so a stall doesn't replay seconds of
// physics); unscaled time by the real step alone. Physics steps are fixed at
// fixedDeltaTime (0.02 s); one frame runs at most maximumDeltaTime worth of
// them (plus one for the last frame's remainder), so a large time scale makes
// physics fall behind instead of stalling the frame. realtimeSinceStartup is
// wall-clock time since the world was created, also under the deterministic
// test clock.
//
// The settable values are kept within bounds a frame loop can live with: a
// fixed step outside kMinFixedDeltaTime..kMaxFixedDeltaTime, or a time scale
// above kMaxTimeScale (or not a number), is refused with one error line and
// the old value stays.
#include <chrono>

namespace engine {

struct TimeState {
  double time = 0;
  double deltaTime = 0;
  double unscaledTime = 0;
  double unscaledDeltaTime = 0;
  double fixedTime = 0;
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;
  double timeScale = 1;
  double fixedAccumulator = 0;
  long long frameCount = 0;
  bool inFixedStep = false;
  std::chrono::steady_clock::time_point startup = std::chrono::steady_clock::now();

  // Advances one frame by `realStep` seconds.
  void Advance(double realStep);
};

class Time {
 public:
  static constexpr float kMinFixedDeltaTime = 0.0001f;
  static constexpr float kMaxFixedDeltaTime = 10.0f;
  static constexpr float kMaxTimeScale = 100.0f;

  // Inside a physics step these report the fixed step, as behaviours expect.
  static float time();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  // deltaTime and unscaledDeltaTime in one call (the per-frame script hook's arguments).
  static void DeltaTimes(float* scaled, float* unscaled);
  static float fixedTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);  // negative values are taken as 0
  static float realtimeSinceStartup();
  static int frameCount();
  // Scaled time as double, for schedulers that mustn't lose precision.
  static double timeAsDouble();
};

}  // namespace engine
