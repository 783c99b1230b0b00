#pragma once
// Waiting in tests on work that other threads do (the web worker, a server,
// a socket): always bounded; tests assert on the outcome, never on how long
// it took.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/world/World.h"

namespace tolva::test {

// Steps `world` a frame at a time, with a millisecond of real time between
// frames for the worker threads, until `done()`; false after `maxFrames`.
inline bool StepUntilWithWorker(engine::World& world, const std::function<bool()>& done, int maxFrames = 5000) {
  return world.StepUntil(
      [&] {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
      },
      maxFrames);
}

// Polls `condition` every millisecond, without stepping frames, for at most `limit`.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tolva::test
