#pragma once
// LuaDeadline: a wall-clock limit on script code, for the host's
// --max-seconds. A loop that never returns (at the top level of a script or
// in a per-frame function) would otherwise keep the frame loop from ever
// reaching its own time check.
//
//   LuaDeadline::Set(std::chrono::steady_clock::now() + std::chrono::seconds(5));
//   auto env = std::make_shared<LuaEnv>();
//   LuaDeadline::Install(env->state());   // LuaManager does this for each environment
//
// An installed state checks the clock every kCheckInterval VM instructions;
// once the deadline has passed it raises the Lua error kMessage, and from
// then on checks after every instruction, so a pcall that swallows the error
// can't keep the script running. Coroutines created afterwards inherit the
// check. Code inside a single C function is not interrupted.
//
// Install does nothing while no deadline is set, so scripts pay nothing for
// it in a normal run. Main thread only; set it before the environments it
// should govern are created.
#include <lua.hpp>

#include <chrono>

class LuaDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kCheckInterval = 10000;
  static constexpr const char* kMessage = "script stopped: the time limit has passed";

  static void Set(Clock::time_point deadline);
  static void Clear();
  // A deadline is set and the clock has passed it.
  static bool passed();
  static void Install(lua_State* L);
};
