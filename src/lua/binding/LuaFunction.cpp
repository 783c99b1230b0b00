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
  if (!ref_ || LuaEnvCore::From(L) != &ref_->core()) return false;
  if (!lua_checkstack(L, 1)) return false;
  return ref_->Push(L);
}

LuaCallResult LuaFunction::Call(std::span<const Value> args) const {
  LuaCallResult result;
  if (!alive()) return result;
  if (args.size() > static_cast<size_t>(INT_MAX / 2)) {
    result.ok = false;
    result.error.message = "too many arguments";
    return result;
  }
  lua_State* L = ref_->core().CallState();
  int top = lua_gettop(L);
  int nargs = static_cast<int>(args.size());
  auto push = [this, args, nargs](lua_State* s) {
    if (!lua_checkstack(s, nargs + 4)) throw engine::ReflectError("Lua stack overflow");
    ref_->Push(s);
    for (const Value& a : args) LuaConvert::Push(s, a);
  };
  std::string pushError;
  if (!LuaErrors::Protected(L, push, &pushError)) {
    result.ok = false;
    result.error.message = "passing arguments to Lua: " + pushError;
    return result;
  }
  if (!LuaErrors::ProtectedCall(L, nargs, LUA_MULTRET, &result.error)) {
    result.ok = false;
    lua_settop(L, top);
    return result;
  }
  int n = lua_gettop(L) - top;
  try {
    for (int i = 1; i <= n; ++i) result.values.push_back(LuaConvert::ToValue(L, top + i));
  } catch (const std::exception& e) {
    result.ok = false;
    result.values.clear();
    result.error.message = std::string("a result of the Lua function can't cross: ") + e.what();
  }
  lua_settop(L, top);
  return result;
}

Value LuaFunction::ToValue() const {
  if (!ref_) return Value();
  Value::Callable c;
  c.fn = Invoker{*this};
  c.alive = [core = ref_->sharedCore()] { return core->alive(); };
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
