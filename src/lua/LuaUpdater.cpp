/*
 * Binds three global script functions and runs each from its matching engine callback. Restart
 * fills the handles; a callback returns early on an empty handle, otherwise HookFor brings the
 * cached hook in line with it and the call goes through that hook. On failure the error text is
 * taken out of the hook and logged.
 */
#include "src/lua/LuaUpdater.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"
#include "src/core/Logger.h"
#include "src/lua/binding/LuaEnv.h"

void LuaUpdater::Restart(LuaEnv* luaEnv) {
  // Without an environment everything is unbound, so later frames stop at the empty-handle test.
  if (!luaEnv) {
    OnDispose();
    return;
  }
  // The hooks aren't touched here: HookFor replaces an outdated one at its next call.
  luaUpdate = luaEnv->GetGlobalFunction("Update");
  luaLateUpdate = luaEnv->GetGlobalFunction("LateUpdate");
  luaFixedUpdate = luaEnv->GetGlobalFunction("FixedUpdate");
}

void LuaUpdater::OnDispose() {
  luaUpdate = LuaFunction();
  luaLateUpdate = LuaFunction();
  luaFixedUpdate = LuaFunction();
  // A hook carries a function of its own, so it is reset along with the handles.
  updateHook_ = LuaFrameHook();
  lateUpdateHook_ = LuaFrameHook();
  fixedUpdateHook_ = LuaFrameHook();
}

namespace {

// The hook for `fn`, made again when the field holds another function.
LuaFrameHook& HookFor(LuaFrameHook& hook, const LuaFunction& fn) {
  if (!(hook.function() == fn)) hook = LuaFrameHook(fn);
  return hook;
}

// Out of the hooks' way: only a failed call pays for the text.
[[gnu::noinline, gnu::cold]] void ReportHookError(const char* what, LuaFrameHook& hook) {
  Logger::LogError(std::string(what) + "{0}", hook.TakeError().Text());
}

}  // namespace

void LuaUpdater::Update() {
  if (!luaUpdate) return;
  LuaFrameHook& hook = HookFor(updateHook_, luaUpdate);
  float dt = 0;
  float unscaled = 0;
  engine::Time::DeltaTimes(&dt, &unscaled);
  // The leading number says how many of the two values are arguments: 2 here, 1 for the fixed
  // step, 0 for LateUpdate.
  if (!hook.Call(2, dt, unscaled))
    ReportHookError("luaUpdate err : ", hook);
}

void LuaUpdater::LateUpdate() {
  if (!luaLateUpdate) return;
  LuaFrameHook& hook = HookFor(lateUpdateHook_, luaLateUpdate);
  if (!hook.Call(0, 0, 0)) ReportHookError("luaLateUpdate err : ", hook);
}

void LuaUpdater::FixedUpdate() {
  if (!luaFixedUpdate) return;
  LuaFrameHook& hook = HookFor(fixedUpdateHook_, luaFixedUpdate);
  if (!hook.Call(1, engine::Time::fixedDeltaTime(), 0)) ReportHookError("luaFixedUpdate err : ", hook);
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaUpdater>("", "LuaUpdater")
      .Base<Behaviour>()
      .Method("OnDispose", &LuaUpdater::OnDispose);
}
