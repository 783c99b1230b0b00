/*
 * Carries failures across the border between C++ and Lua in both directions. Toward Lua,
 * SetFailure cuts a caught exception's text into a fixed buffer and Finish turns it into nil plus
 * message or a raised error. Toward C++, ProtectedCall slips TracebackHandler under the function,
 * CallAboveHandler runs the call, and Split takes the joined text apart again. Protected instead
 * runs a C++ callback through ProtectedThunk. Both kinds of call count themselves as running code
 * and put current_ back afterwards; CurrentTraceback reads current_.
 */
#include "src/lua/binding/LuaErrors.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "src/lua/binding/LuaEnvCore.h"

namespace {

// Lives in the frame of Protected, outside the lua_pcall, so an error that unwinds the thunk
// doesn't pass over its string.
struct ProtectedContext {
  void (*fn)(lua_State*, void*);
  void* context;
  bool failed = false;
  std::string message;
};

int ProtectedThunk(lua_State* L) {
  auto* ctx = static_cast<ProtectedContext*>(lua_touserdata(L, 1));
  // With the context gone, fn starts on an empty stack and lua_gettop below counts only what it
  // pushed: three values pushed are three results.
  lua_remove(L, 1);
  try {
    ctx->fn(L, ctx->context);
  } catch (const std::exception& e) {
    ctx->failed = true;
    ctx->message = e.what();
  } catch (...) {
    ctx->failed = true;
    ctx->message = "unknown C++ exception";
  }
  // Returning 0 makes Lua discard whatever a failed fn had already pushed.
  return ctx->failed ? 0 : lua_gettop(L);
}

// Counts calls into Lua, so an environment is never closed under running code.
struct RunningScope {
  explicit RunningScope(lua_State* L) : core(LuaEnvCore::From(L)) {
    if (core) core->EnterLua();
  }
  ~RunningScope() {
    if (core) core->LeaveLua();
  }
  LuaEnvCore* core;
};

}  // namespace

std::string LuaError::Text() const { return traceback.empty() ? message : message + "\n" + traceback; }

// The innermost Lua thread whose bound C function runs on this thread.
thread_local lua_State* LuaErrors::current_ = nullptr;

void LuaErrors::SetFailure(Failure& failure, Failure::Outcome outcome, const char* text) noexcept {
  failure.outcome = outcome;
  size_t n = std::strlen(text);
  // A text of exactly 2048 bytes still fits whole. A longer one keeps 2048 bytes plus "..." and
  // the terminator, which fills the 2052-byte buffer exactly.
  if (n > kMaxMessage) {
    std::memcpy(failure.text, text, kMaxMessage);
    std::memcpy(failure.text + kMaxMessage, "...", 4);
  } else {
    std::memcpy(failure.text, text, n + 1);
  }
}

int LuaErrors::Finish(lua_State* L, int results, const Failure& failure) {
  switch (failure.outcome) {
    case Failure::Outcome::Ok:
      return results;
    case Failure::Outcome::ReturnNil:
      // The stack has room: a C function always gets LUA_MINSTACK slots.
      lua_pushnil(L);
      lua_pushstring(L, failure.text);
      return 2;
    case Failure::Outcome::Raise:
      break;
  }
  // The text goes in as an argument, so a percent sign in it isn't read as a format.
  luaL_error(L, "%s", failure.text);
  std::abort();  // luaL_error doesn't return
}

bool LuaErrors::ProtectedCall(lua_State* L, int nargs, int nresults, LuaError* error) {
  // The function's index: with 5 values on the stack and 2 arguments it is 3. Inserting the
  // handler there moves the function to 4.
  int base = lua_gettop(L) - nargs;
  if (!lua_checkstack(L, 2)) {
    lua_settop(L, base - 1);
    if (error) *error = LuaError{"stack overflow (too many nested calls)", {}};
    return false;
  }
  lua_pushcfunction(L, &TracebackHandler);
  lua_insert(L, base);
  return CallAboveHandler(L, base, nargs, nresults, error);
}

bool LuaErrors::CallAboveHandler(lua_State* L, int handler, int nargs, int nresults, LuaError* error) {
  int status;
  {
    RunningScope running(L);
    KeepCurrent current;
    status = lua_pcall(L, nargs, nresults, handler);
  }
  if (status == LUA_OK) {
    // With the handler at 3 and two results at 4 and 5, removing it moves them to 3 and 4, where
    // the caller expects them.
    if (nresults == 0)
      lua_settop(L, handler - 1);  // nothing above the handler to move down
    else
      lua_remove(L, handler);
    return true;
  }
  if (error) {
    size_t len = 0;
    // The type is tested first because lua_tolstring would convert a number in place, which
    // allocates outside any protected call.
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : nullptr;
    *error = text ? Split(std::string_view(text, len)) : LuaError{"(error object is not a string)", {}};
  }
  lua_settop(L, handler - 1);
  return false;
}

bool LuaErrors::Protected(lua_State* L, void (*fn)(lua_State*, void*), void* context, std::string* error) {
  int top = lua_gettop(L);
  if (!lua_checkstack(L, 3)) {
    if (error) *error = "stack overflow (too many nested calls)";
    return false;
  }
  ProtectedContext ctx{fn, context};
  lua_pushcfunction(L, &ProtectedThunk);
  lua_pushlightuserdata(L, &ctx);
  int status;
  {
    RunningScope running(L);
    KeepCurrent current;
    status = lua_pcall(L, 1, LUA_MULTRET, 0);
  }
  // Two failures end differently: a Lua error gives a status other than LUA_OK, while a C++
  // exception was caught in the thunk, so the call itself succeeds and only ctx.failed tells.
  if (status != LUA_OK) {
    if (error) {
      size_t len = 0;
      const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : nullptr;
      *error = text ? std::string(text, len) : std::string("(error object is not a string)");
    }
    lua_settop(L, top);
    return false;
  }
  if (ctx.failed) {
    lua_settop(L, top);
    if (error) *error = std::move(ctx.message);
    return false;
  }
  return true;
}

lua_State* LuaErrors::Current() { return current_; }

std::string LuaErrors::CurrentTraceback() {
  lua_State* L = current_;
  if (!L) return {};
  std::string out;
  auto build = [&out](lua_State* s) {
    // Level 2: past this helper's own call, the script code that called the
    // running C function.
    luaL_traceback(s, s, nullptr, 2);
    size_t len = 0;
    const char* text = lua_tolstring(s, -1, &len);
    out.assign(text ? text : "", text ? len : 0);
    lua_pop(s, 1);
  };
  if (!Protected(L, build, nullptr)) return {};
  return out;
}

LuaError LuaErrors::Split(std::string_view text) {
  constexpr std::string_view kMarker = "\nstack traceback:";
  // The last marker: a nested error's message may carry a traceback of its own.
  size_t at = text.rfind(kMarker);
  if (at == std::string_view::npos) return LuaError{std::string(text), {}};
  // The + 1 skips the line break before the marker, which Text puts back when it joins the two.
  return LuaError{std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

int LuaErrors::TracebackHandler(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
      msg = lua_tostring(L, -1);
    else
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler out of the trace. It has to run here, before the failed call's
  // stack is unwound.
  luaL_traceback(L, L, msg, 1);
  return 1;
}
