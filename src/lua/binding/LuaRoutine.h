#pragma once
// LuaRoutine: a script function run as an engine routine, on its own Lua
// coroutine. Each step resumes the coroutine until it yields or ends; what it
// yields is what it waits for:
//   coroutine.yield()                       next frame (also nil)
//   coroutine.yield(0.5)                    seconds of scaled time
//   coroutine.yield(op)                     an operation (a userdata whose type has MoveNext,
//                                           polled once per frame, or one with isDone)
//   coroutine.yield(handle)                 a started routine (the handle StartCoroutine returns)
//   coroutine.yield(routine)                an unstarted routine (started now, as part of this one)
//   coroutine.yield(fn)                     a script function, run as a routine, as part of this one
// Anything else is an error. An error ends the routine and is logged as an
// exception whose stack trace is the coroutine's traceback. The routine ends
// quietly once its environment is replaced or closed.
#include <lua.hpp>

#include <memory>
#include <vector>

#include "engine/reflect/Value.h"
#include "engine/routine/RoutineState.h"
#include "src/lua/binding/LuaFunction.h"

class LuaRoutine final : public engine::RoutineBody {
 public:
  explicit LuaRoutine(LuaFunction fn, std::vector<engine::Value> args = {});
  ~LuaRoutine() override;

  bool Step(engine::Wait& wait) override;

 private:
  bool Start(lua_State* L);
  bool Finish(lua_State* L, int status);
  bool WaitFor(lua_State* L, engine::Wait& wait);
  void LogError(const std::string& message, const std::string& traceback);

  LuaFunction fn_;
  std::vector<engine::Value> args_;
  std::shared_ptr<const LuaRef> thread_;  // keeps the coroutine alive
  lua_State* co_ = nullptr;
  bool started_ = false;
};
