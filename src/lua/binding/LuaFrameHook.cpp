#include "src/lua/binding/LuaFrameHook.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace {

struct FrameHookSetup {
  const LuaFunction* fn;
  lua_State* thread = nullptr;
  int ref = LUA_NOREF;
};

}  // namespace

LuaFrameHook::LuaFrameHook(const LuaFunction& fn) : fn_(fn) {
  // fn_ is set even when no thread can be made, so the caller doesn't try again every frame.
  LuaEnvCore* core = fn.core();
  if (!core || !core->alive() || !core->main()) return;
  lua_State* L = core->main();
  FrameHookSetup setup{&fn};
  auto make = [&setup, core](lua_State* s) {
    if (!lua_checkstack(s, 2)) throw std::runtime_error("Lua stack overflow");
    lua_State* t = lua_newthread(s);
    lua_pushcfunction(t, &LuaErrors::TracebackHandler);
    if (!setup.fn->Push(t)) throw std::runtime_error("the function is gone");
    setup.thread = t;
    setup.ref = core->Ref(s);  // pops the thread
  };
  std::string error;
  if (!LuaErrors::Protected(L, make, &error)) {
    if (setup.ref != LUA_NOREF) core->ReleaseLater(setup.ref);
    return;
  }
  core_ = core->shared_from_this();
  thread_ = setup.thread;
  ref_ = setup.ref;
}

LuaFrameHook::~LuaFrameHook() { Release(); }

LuaFrameHook::LuaFrameHook(LuaFrameHook&& other) noexcept
    : fn_(std::move(other.fn_)),
      core_(std::move(other.core_)),
      thread_(std::exchange(other.thread_, nullptr)),
      ref_(std::exchange(other.ref_, LUA_NOREF)) {}

LuaFrameHook& LuaFrameHook::operator=(LuaFrameHook&& other) noexcept {
  if (this != &other) {
    Release();
    fn_ = std::move(other.fn_);
    core_ = std::move(other.core_);
    thread_ = std::exchange(other.thread_, nullptr);
    ref_ = std::exchange(other.ref_, LUA_NOREF);
  }
  return *this;
}

void LuaFrameHook::Release() {
  if (core_ && ref_ != LUA_NOREF) core_->ReleaseLater(ref_);
  ref_ = LUA_NOREF;
  thread_ = nullptr;
  core_.reset();
  fn_ = LuaFunction();
}

bool LuaFrameHook::Call(int nargs, double a, double b) {
  if (!thread_ || !core_->alive()) return true;
  // The called script may release this hook (dispose its owner, give the
  // field another function): the call keeps its own hold on the environment,
  // and the thread stays anchored on the main stack until the call is over,
  // as its registry reference may be dropped meanwhile.
  const std::shared_ptr<LuaEnvCore> core = core_;
  lua_State* t = thread_;
  lua_State* main = core->main();
  // Index 1 is the handler, 2 the function (3 an error not taken yet); the
  // stack has room for these (LUA_MINSTACK), and pushing numbers never fails.
  lua_settop(t, 2);
  const bool pinned = main && lua_checkstack(main, 1);
  int pinAt = 0;
  if (pinned) {
    lua_pushthread(t);
    lua_xmove(t, main, 1);
    pinAt = lua_gettop(main);
  }
  lua_pushvalue(t, 2);
  if (nargs > 0) lua_pushnumber(t, a);
  if (nargs > 1) lua_pushnumber(t, b);
  int status;
  {
    // An environment is never closed under its running code; a memory error
    // may skip the scopes of the C functions it unwinds, so the running
    // thread is put back.
    core->EnterLua();
    LuaErrors::KeepCurrent current;
    status = lua_pcall(t, nargs, 0, 1);
    core->LeaveLua();
  }
  if (pinned && core->main() == main && lua_gettop(main) >= pinAt && lua_tothread(main, pinAt) == t)
    lua_remove(main, pinAt);
  return status == LUA_OK;
}

LuaError LuaFrameHook::TakeError() {
  if (!thread_ || lua_gettop(thread_) < 3) return {};
  size_t len = 0;
  const char* text = lua_type(thread_, 3) == LUA_TSTRING ? lua_tolstring(thread_, 3, &len) : nullptr;
  LuaError error = text ? LuaErrors::Split(std::string_view(text, len)) : LuaError{"(error object is not a string)", {}};
  lua_settop(thread_, 2);
  return error;
}
