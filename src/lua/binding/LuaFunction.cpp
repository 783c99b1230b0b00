/*
 * Holds script functions as shared registry references and calls them with engine values. Call and
 * Invoke test alive first and then work on the core's call state: PushCall puts the function and
 * converted arguments there, and LuaErrors runs them. Call converts the results back, while Invoke
 * drops them and has a shorter path for short lists of plain scalars. ToValue wraps the handle so
 * engine code can call it or run it as a LuaRoutine.
 */
#include "src/lua/binding/LuaFunction.h"

#include <climits>
#include <exception>

#include "engine/log/Debug.h"
#include "engine/reflect/ReflectError.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaErrors.h"
#include "src/lua/binding/LuaRoutine.h"

using engine::Value;

LuaFunction LuaFunction::FromStack(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TFUNCTION) return {};
  return LuaFunction(LuaRef::Make(L, index));
}

bool LuaFunction::Push(lua_State* L) const {
  // A registry reference is just a number that means something only in its own environment, so a
  // state of another one is refused.
  if (!ref_ || LuaEnvCore::From(L) != &ref_->core()) return false;
  if (!lua_checkstack(L, 1)) return false;
  return ref_->Push(L);
}

namespace {

// Pushing these can't raise a Lua error (no allocation once the stack has
// room), so they need no protected push.
bool AllScalars(std::span<const Value> args) {
  // An empty list counts as scalar too, so a call without arguments takes the cheap path.
  for (const Value& a : args) {
    switch (a.kind()) {
      case Value::Kind::Nil:
      case Value::Kind::Bool:
      case Value::Kind::Integer:
      case Value::Kind::Number:
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

// The caller must have checked alive() and must pass a non-null `error`, as both are used here
// without a test.
bool LuaFunction::PushCall(lua_State* L, std::span<const Value> args, std::string* error) const {
  // The limit keeps the cast to int and the later nargs + 4 from overflowing.
  if (args.size() > static_cast<size_t>(INT_MAX / 2)) {
    *error = "too many arguments";
    return false;
  }
  int nargs = static_cast<int>(args.size());
  if (AllScalars(args)) {
    if (!lua_checkstack(L, nargs + 4)) {
      *error = "Lua stack overflow";
      return false;
    }
    ref_->Push(L);
    for (const Value& a : args) LuaConvert::Push(L, a);
    return true;
  }
  // Other kinds may allocate or throw while they are converted. Protected turns either into a
  // false result and restores the stack, so a half-pushed argument list isn't left behind.
  auto push = [this, args, nargs](lua_State* s) {
    if (!lua_checkstack(s, nargs + 4)) throw engine::ReflectError("Lua stack overflow");
    ref_->Push(s);
    for (const Value& a : args) LuaConvert::Push(s, a);
  };
  return LuaErrors::Protected(L, push, error);
}

LuaCallResult LuaFunction::Call(std::span<const Value> args) const {
  LuaCallResult result;
  if (!alive()) return result;
  lua_State* L = ref_->core().CallState();
  int top = lua_gettop(L);
  std::string pushError;
  if (!PushCall(L, args, &pushError)) {
    result.ok = false;
    result.error.message = "passing arguments to Lua: " + pushError;
    return result;
  }
  if (!LuaErrors::ProtectedCall(L, static_cast<int>(args.size()), LUA_MULTRET, &result.error)) {
    result.ok = false;
    lua_settop(L, top);
    return result;
  }
  // LUA_MULTRET leaves any number of results: with top at 3 and the stack now at 5 there are two,
  // at indexes 4 and 5.
  int n = lua_gettop(L) - top;
  try {
    for (int i = 1; i <= n; ++i) result.values.push_back(LuaConvert::ToValue(L, top + i));
  } catch (const std::exception& e) {
    result.ok = false;
    // One result that can't be converted fails the whole call, so the values converted before it
    // are dropped.
    result.values.clear();
    result.error.message = std::string("a result of the Lua function can't cross: ") + e.what();
  }
  lua_settop(L, top);
  return result;
}

bool LuaFunction::Invoke(std::span<const Value> args, LuaError* error) const {
  if (!alive()) return true;
  lua_State* L = ref_->core().CallState();
  int top = lua_gettop(L);
  if (AllScalars(args) && args.size() < 64) {
    // The per-frame path: nothing here can raise, so no protected push, and
    // the traceback handler goes first instead of being moved under the call.
    int nargs = static_cast<int>(args.size());
    if (!lua_checkstack(L, nargs + 4)) {
      if (error) *error = LuaError{"passing arguments to Lua: Lua stack overflow", {}};
      return false;
    }
    // The handler lands at top + 1 and the function above it, the layout CallAboveHandler needs.
    // With top at 2 they are at 3 and 4.
    lua_pushcfunction(L, &LuaErrors::TracebackHandler);
    ref_->Push(L);
    for (const Value& a : args) {
      switch (a.kind()) {
        case Value::Kind::Number: lua_pushnumber(L, a.AsNumber()); break;
        case Value::Kind::Integer: lua_pushinteger(L, a.AsInteger()); break;
        case Value::Kind::Bool: lua_pushboolean(L, a.AsBool()); break;
        // Only Nil gets here, as AllScalars lets no other kind through.
        default: lua_pushnil(L); break;
      }
    }
    return LuaErrors::CallAboveHandler(L, top + 1, nargs, 0, error);
  }
  std::string pushError;
  if (!PushCall(L, args, &pushError)) {
    if (error) *error = LuaError{"passing arguments to Lua: " + pushError, {}};
    return false;
  }
  bool ok = LuaErrors::ProtectedCall(L, static_cast<int>(args.size()), 0, error);
  lua_settop(L, top);
  return ok;
}

Value LuaFunction::ToValue() const {
  if (!ref_) return Value();
  Value::Callable c;
  c.fn = Invoker{*this};
  // Shares ownership of the core, so the question can still be asked after the environment has
  // closed.
  c.alive = [core = ref_->sharedCore()] { return core->alive(); };
  // Each request makes a new LuaRoutine, so one callable can be run as several independent
  // routines.
  c.routine = [fn = *this]() -> std::unique_ptr<engine::RoutineBody> { return std::make_unique<LuaRoutine>(fn); };
  return Value(std::move(c));
}

Value LuaFunction::Invoker::operator()(std::vector<Value>& args) const {
  LuaCallResult r = fn.Call(args);
  if (!r.ok) {
    engine::Debug::LogException(r.error.message, r.error.traceback);
    return Value();
  }
  return r.first();
}
