#include "src/lua/LuaUpdater.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"
#include "src/core/Logger.h"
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
  LuaError error;
  if (!luaUpdate.Invoke({engine::Value(engine::Time::deltaTime()), engine::Value(engine::Time::unscaledDeltaTime())}, &error))
    Logger::LogError("luaUpdate err : {0}", error.Text());
}

void LuaUpdater::LateUpdate() {
  if (!luaLateUpdate) return;
  LuaError error;
  if (!luaLateUpdate.Invoke(std::span<const engine::Value>(), &error)) Logger::LogError("luaLateUpdate err : {0}", error.Text());
}

void LuaUpdater::FixedUpdate() {
  if (!luaFixedUpdate) return;
  LuaError error;
  if (!luaFixedUpdate.Invoke({engine::Value(engine::Time::fixedDeltaTime())}, &error))
    Logger::LogError("luaFixedUpdate err : {0}", error.Text());
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaUpdater>("", "LuaUpdater")
      .Base<Behaviour>()
      .Method("OnDispose", &LuaUpdater::OnDispose);
}
