#include "src/lua/LuaUpdater.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"
#include "src/launch/Logger.h"
#include "src/lua/binding/LuaEnv.h"

void LuaUpdater::Restart(LuaEnv* luaEnv) {
  if (!luaEnv) {
    OnDispose();
    return;
  }
  luaUpdate = luaEnv->GetGlobalFunction("Update");
  luaLateUpdate = luaEnv->GetGlobalFunction("LateUpdate");
  luaFixedUpdate = luaEnv->GetGlobalFunction("FixedUpdate");
}

void LuaUpdater::OnDispose() {
  luaUpdate = LuaFunction();
  luaLateUpdate = LuaFunction();
  luaFixedUpdate = LuaFunction();
}

void LuaUpdater::Update() {
  if (!luaUpdate) return;
  LuaCallResult r = luaUpdate.Call({engine::Value(engine::Time::deltaTime()), engine::Value(engine::Time::unscaledDeltaTime())});
  if (!r.ok) Logger::LogError("luaUpdate err : {0}", r.error.Text());
}

void LuaUpdater::LateUpdate() {
  if (!luaLateUpdate) return;
  LuaCallResult r = luaLateUpdate.Call();
  if (!r.ok) Logger::LogError("luaLateUpdate err : {0}", r.error.Text());
}

void LuaUpdater::FixedUpdate() {
  if (!luaFixedUpdate) return;
  LuaCallResult r = luaFixedUpdate.Call({engine::Value(engine::Time::fixedDeltaTime())});
  if (!r.ok) Logger::LogError("luaFixedUpdate err : {0}", r.error.Text());
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaUpdater>("", "LuaUpdater")
      .Base<Behaviour>()
      .Method("OnDispose", &LuaUpdater::OnDispose);
}
