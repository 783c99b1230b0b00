#pragma once
// LuaScript: a component driven by a Lua script file. The script runs in a
// private table whose missing names fall through to the globals ("self" is
// this component, each injection a named scene object), and its Lua*
// lifecycle functions are called with the component's hooks.
//
// The script belongs to the environment it was built in. After the Lua
// manager replaces its environment that one is dead: the component's
// handles are never called again.
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "src/lua/Injection.h"
#include "src/lua/binding/LuaFunction.h"
#include "src/lua/binding/LuaTable.h"

class LuaEnv;

class LuaScript : public engine::Behaviour {
 public:
  bool root = false;
  std::string LuaPath;
  std::vector<Injection> injections;
  // The environment the script runs in (owned by the Lua manager).
  LuaEnv* luaEnv = nullptr;

  const LuaTable& Table() const { return scriptEnv; }

  // Builds a fresh script table and runs the script in it. Throws with the
  // script's error (or a missing script) so the caller's hook reports it.
  void Init();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Calls a lifecycle handle; a script error propagates to the engine's hook runner.
  static void CallHook(const LuaFunction& fn);

  LuaFunction luaOnEnable;
  LuaFunction luaAwake;
  LuaFunction luaStart;
  LuaFunction luaUpdate;
  LuaFunction luaLateUpdate;
  LuaFunction luaFixUpdate;
  LuaFunction luaOnDisable;
  LuaFunction luaOnDestroy;
  LuaTable scriptEnv;
};
