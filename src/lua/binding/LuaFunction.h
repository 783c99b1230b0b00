#pragma once
// LuaFunction: a handle to a script function, held from C++.
//
// Copies share one registry reference, released when the last copy goes
// (from any thread). The handle is alive while its environment is open and
// not replaced; calling a dead handle does nothing and returns no values, so
// a callback into a replaced environment is never made. Calls run on the main
// thread only.
#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "engine/reflect/Value.h"
#include "src/lua/binding/LuaCallResult.h"
#include "src/lua/binding/LuaRef.h"

class LuaFunction {
 public:
  LuaFunction() = default;
  // The function at `index` of L's stack; empty if the value there isn't one.
  static LuaFunction FromStack(lua_State* L, int index);

  bool empty() const { return !ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  bool alive() const { return ref_ && ref_->core().alive(); }

  // Calls the function with the arguments converted to Lua; every result
  // comes back converted. A script error is returned (ok false), never thrown.
  LuaCallResult Call(std::span<const engine::Value> args = {}) const;
  LuaCallResult Call(std::initializer_list<engine::Value> args) const {
    return Call(std::span<const engine::Value>(args.begin(), args.size()));
  }

  // Calls for effect: results are dropped unconverted (LuaFrameHook is the
  // cheaper form for a function called every frame).
  // False with `error` set when the script raised one; a dead handle is
  // skipped and counts as success.
  bool Invoke(std::span<const engine::Value> args, LuaError* error) const;
  bool Invoke(std::initializer_list<engine::Value> args, LuaError* error) const {
    return Invoke(std::span<const engine::Value>(args.begin(), args.size()), error);
  }

  // The function as a Value callable, for every C++ callback type: calling it
  // runs Call and returns the first result; a script error is logged as an
  // exception with its traceback and gives nil. Its `alive` follows the
  // handle, and its `routine` runs the function as a script routine.
  engine::Value ToValue() const;

  // Pushes the function onto L, a thread of the same environment; pushes
  // nothing and returns false otherwise (another environment, closed, empty).
  bool Push(lua_State* L) const;

  // The environment the function belongs to (null when empty).
  LuaEnvCore* core() const { return ref_ ? &ref_->core() : nullptr; }

  friend bool operator==(const LuaFunction& a, const LuaFunction& b) { return a.ref_ == b.ref_; }

  // The callable object inside ToValue()'s Value (lets the binding hand a
  // script function back to Lua as itself).
  struct Invoker;

 private:
  explicit LuaFunction(std::shared_ptr<const LuaRef> ref) : ref_(std::move(ref)) {}
  // Pushes the function and its arguments onto the call state; false with
  // `error` set when an argument can't cross.
  bool PushCall(lua_State* L, std::span<const engine::Value> args, std::string* error) const;
  std::shared_ptr<const LuaRef> ref_;
};

struct LuaFunction::Invoker {
  LuaFunction fn;
  engine::Value operator()(std::vector<engine::Value>& args) const;
};
