#pragma once
// LuaUpdater: calls the scripts' global "Update" (scaled and unscaled time
// step), "LateUpdate" and "FixedUpdate" (fixed time step) each frame. A
// missing global is simply not called; an error is logged every frame it
// happens and leaves the function bound. The calls go through frame hooks
// (LuaFrameHook), made again whenever a handle field is given another function.
#include "engine/scene/Behaviour.h"
#include "src/lua/binding/LuaFrameHook.h"
#include "src/lua/binding/LuaFunction.h"

class LuaEnv;

class LuaUpdater : public engine::Behaviour {
 public:
  LuaFunction luaUpdate;
  LuaFunction luaLateUpdate;
  LuaFunction luaFixedUpdate;

  // Binds the three handles to the environment's globals (empty if missing).
  void Restart(LuaEnv* luaEnv);
  void OnInit(LuaEnv* luaEnv) { Restart(luaEnv); }
  void OnDispose();

  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override { OnDispose(); }

 private:
  LuaFrameHook updateHook_;
  LuaFrameHook lateUpdateHook_;
  LuaFrameHook fixedUpdateHook_;
};
