/*
 * Runs a script function as an engine routine on a Lua thread of its own, with one resume per
 * Step. The first Step goes through Start, which makes the thread and moves the function and
 * arguments onto it; later ones resume it without arguments. After a yield, WaitFor turns the
 * first yielded value into a Wait, and any other status goes to Finish. thread_ is the reference
 * that keeps co_ from being collected, so both are cleared together.
 */
#include "src/lua/binding/LuaRoutine.h"

#include <cmath>
#include <exception>
#include <string>

#include "engine/log/Debug.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/ValueTraits.h"
#include "engine/routine/Routine.h"
#include "engine/routine/UnstartedRoutine.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaErrors.h"

using engine::ReflectError;
using engine::Value;
using engine::Wait;

namespace {

// Starts `body` as part of the waiting routine: it stops with it.
void WaitForNested(std::unique_ptr<engine::RoutineBody> body, Wait& wait) {
  engine::World* world = engine::World::Current();
  if (!world) throw ReflectError("no world to run the routine in");
  engine::Coroutine nested = world->routines().Start(std::move(body), nullptr);
  wait.kind = Wait::Kind::Routine;
  wait.routine = nested.state();
  // WaitFor fills in the same kind and state for a Coroutine it is handed but doesn't set this
  // flag, since that routine was started elsewhere.
  wait.nested = true;
}

// Null for anything that is neither an object reference nor an instance; WaitForOperation then
// refuses the value.
const engine::TypeInfo* TypeOfValue(const Value& v) {
  if (const auto* ref = v.GetIf<engine::Ref<engine::Object>>()) return engine::TypeRegistry::Get().TypeOf(ref->raw());
  if (v.kind() == Value::Kind::Instance) return v.AsInstance().type;
  return nullptr;
}

// An operation: polled once per frame through its MoveNext (true while it
// runs), or, for types that only tell isDone, through that.
void WaitForOperation(const Value& op, Wait& wait) {
  const engine::TypeInfo* type = TypeOfValue(op);
  // MoveNext wins when a type has both members.
  if (type && !type->FindOverloads("MoveNext", false).empty()) {
    wait.kind = Wait::Kind::Operation;
    wait.moveNext = [op, type]() {
      // The captured op is const inside the lambda, so each poll works on a copy.
      Value self = op;
      std::vector<Value> r = type->InvokeMethod("MoveNext", self, {});
      // A MoveNext that returns nothing ends the wait.
      return !r.empty() && r[0].AsBool();
    };
    return;
  }
  if (type && type->FindProperty("isDone")) {
    wait.kind = Wait::Kind::Operation;
    wait.moveNext = [op, type]() {
      Value self = op;
      // Negated to match MoveNext: isDone false gives true, which means keep waiting.
      return !type->GetProperty(self, "isDone").AsBool();
    };
    return;
  }
  throw ReflectError("a routine can't wait for " + op.TypeName() + " (it has no MoveNext)");
}

}  // namespace

LuaRoutine::LuaRoutine(LuaFunction fn, std::vector<Value> args) : fn_(std::move(fn)), args_(std::move(args)) {}

LuaRoutine::~LuaRoutine() = default;

bool LuaRoutine::Step(Wait& wait) {
  // A routine of a replaced or closed environment ends without running.
  if (!fn_.alive()) return false;
  lua_State* L = fn_.core()->CallState();
  int nargs = 0;
  if (!started_) {
    // Set before Start, so a start that fails isn't tried again.
    started_ = true;
    if (!Start(L)) return false;
    nargs = static_cast<int>(args_.size());
    // Start has already copied the arguments onto the thread; only their count is still needed,
    // for the first resume.
    args_.clear();
  }
  int status;
  {
    LuaEnvCore* core = fn_.core();
    LuaErrors::KeepCurrent current;
    core->EnterLua();
    status = lua_resume(co_, L, nargs);
    core->LeaveLua();
  }
  if (status == LUA_YIELD) return WaitFor(L, wait);
  return Finish(L, status);
}

bool LuaRoutine::Start(lua_State* L) {
  auto start = [this](lua_State* s) {
    if (!lua_checkstack(s, 3)) throw ReflectError("Lua stack overflow");
    lua_State* co = lua_newthread(s);
    // The reference is taken while the thread is still on the stack. Popping it first would let
    // the collector free it.
    thread_ = LuaRef::Make(s, -1);
    lua_pop(s, 1);
    if (!fn_.Push(s)) throw ReflectError("the routine's function is gone");
    // The function must be at the bottom of the new thread with its arguments above it, as
    // lua_resume expects on the first call.
    lua_xmove(s, co, 1);
    if (!lua_checkstack(co, static_cast<int>(args_.size()) + 4)) throw ReflectError("Lua stack overflow");
    for (const Value& a : args_) LuaConvert::Push(co, a);
    co_ = co;
  };
  std::string error;
  if (LuaErrors::Protected(L, start, &error)) return true;
  LogError("starting a Lua routine: " + error, {});
  // The failure may have come after thread_ was set, for example while an argument was converted,
  // so the reference is dropped here.
  thread_.reset();
  co_ = nullptr;
  return false;
}

bool LuaRoutine::WaitFor(lua_State* L, Wait& wait) {
  (void)L;
  wait = Wait{};
  // The default for a yield without a value or with nil: the switch leaves it alone and the
  // routine goes on next frame.
  wait.kind = Wait::Kind::NextFrame;
  try {
    int type = lua_gettop(co_) > 0 ? lua_type(co_, 1) : LUA_TNIL;
    switch (type) {
      case LUA_TNIL: break;
      case LUA_TNUMBER: {
        double seconds = lua_tonumber(co_, 1);
        wait.kind = Wait::Kind::Seconds;
        // The wait ends at a point in time: a yield of 2 at clock 10 gives 12. Negative numbers
        // and NaN fail the comparison and count as 0, giving 10.
        wait.until = engine::detail::RoutineClockNow() + (seconds > 0 ? seconds : 0.0);
        break;
      }
      // A yielded function becomes a routine of its own, and this one waits until it ends.
      case LUA_TFUNCTION: WaitForNested(std::make_unique<LuaRoutine>(LuaFunction::FromStack(co_, 1)), wait); break;
      case LUA_TUSERDATA: {
        LuaBox* box = LuaBox::Get(co_, 1);
        if (!box) throw ReflectError("a routine can't wait for a userdata that isn't an engine value");
        Value v = box->value;
        if (void* p = engine::reflect_detail::InstancePointer(v, typeid(engine::Coroutine))) {
          wait.kind = Wait::Kind::Routine;
          wait.routine = static_cast<engine::Coroutine*>(p)->state();
        } else if (void* u = engine::reflect_detail::InstancePointer(v, typeid(engine::UnstartedRoutine))) {
          auto body = static_cast<engine::UnstartedRoutine*>(u)->Take();
          // Take gives up the body only once, so yielding the same unstarted routine again ends up
          // here.
          if (!body) throw ReflectError("the routine has already been started");
          WaitForNested(std::move(body), wait);
        } else {
          WaitForOperation(v, wait);
        }
        break;
      }
      default:
        throw ReflectError(std::string("a routine can wait for nil, seconds, an operation or a routine, not a ") +
                           lua_typename(co_, type));
    }
  } catch (const std::exception& e) {
    // Only the yielded values go. The suspended calls remain, so the trace below can still show
    // where the script yielded.
    lua_settop(co_, 0);
    std::string traceback;
    auto trace = [this, &traceback](lua_State* s) {
      // The text is built on s but describes co_. Level 0 starts at the innermost call of the
      // coroutine.
      luaL_traceback(s, co_, nullptr, 0);
      traceback = lua_tostring(s, -1);
      lua_pop(s, 1);
    };
    // If building the trace fails, the error is still logged, just with an empty traceback.
    LuaErrors::Protected(L, trace, nullptr);
    LogError(e.what(), traceback);
    thread_.reset();
    co_ = nullptr;
    return false;
  }
  // Yield gives nothing back: the values it passed are dropped before resuming.
  lua_settop(co_, 0);
  return true;
}

bool LuaRoutine::Finish(lua_State* L, int status) {
  // On LUA_OK the function has returned. Its results are not read and go away with the thread.
  if (status != LUA_OK) {
    size_t len = 0;
    // A failed resume leaves the error object on top of the coroutine's own stack, not on L.
    const char* text = lua_type(co_, -1) == LUA_TSTRING ? lua_tolstring(co_, -1, &len) : nullptr;
    std::string message = text ? std::string(text, len)
                               : std::string("(error object is a ") + luaL_typename(co_, -1) + " value)";
    std::string traceback;
    auto trace = [this, &traceback](lua_State* s) {
      // The coroutine's stack stays as it was when the error was raised.
      luaL_traceback(s, co_, nullptr, 0);
      traceback = lua_tostring(s, -1);
      lua_pop(s, 1);
    };
    LuaErrors::Protected(L, trace, nullptr);
    LogError(message, traceback);
  }
  thread_.reset();
  co_ = nullptr;
  return false;
}

void LuaRoutine::LogError(const std::string& message, const std::string& traceback) {
  engine::Debug::LogException(message, traceback);
}
