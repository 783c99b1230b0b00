/*
 * Runs a Lua script for a component and forwards the engine's lifecycle hooks to functions the
 * script defines. Awake calls Init, which builds the script's table, runs the file in it and
 * stores one handle per hook. The hooks then go through CallHook, which skips handles that are not
 * alive and turns script errors into exceptions. OnDestroy gives up the table and the handles
 * before it makes the last call.
 */
#include "src/lua/LuaScript.h"

#include <map>
#include <optional>
#include <stdexcept>

#include "engine/reflect/ClassBuilder.h"
#include "src/core/Logger.h"
#include "src/lua/LuaManager.h"
#include "src/lua/binding/LuaEnv.h"

void LuaScript::Init() {
  luaEnv = LuaManager::Instance()->GetLuaEnv();
  if (!luaEnv) throw std::runtime_error("LuaScript: no Lua environment");

  scriptEnv = luaEnv->NewTable();
  {
    LuaTable meta = luaEnv->NewTable();
    // __index is used only when a key is absent. Globals the script assigns land in its own table,
    // so two components running the same file don't overwrite each other's variables.
    meta.Set("__index", luaEnv->Globals());
    scriptEnv.SetMetatable(meta);
  }
  // Set before the script runs, so its top-level code can already use these names. Injections
  // follow in list order, and a later one replaces an earlier entry of the same name.
  scriptEnv.Set("self", engine::Value(engine::Ref<engine::Object>(this)));
  for (const Injection& injection : injections)
    scriptEnv.Set(injection.name, engine::Value(engine::Ref<engine::Object>(injection.value)));

  // CustomLoader rewrites LuaPath in place, so the messages below show the resolved form:
  // "UI.Login" is "UI/Login.lua" from here on. Running Init again is harmless to the path, since
  // the ending is removed and added back.
  std::optional<std::string> text = LuaManager::CustomLoader(LuaPath);
  Logger::Log("LOAD luaScript:{0}", LuaPath);
  if (!text) throw std::runtime_error("LuaScript: script not found: " + LuaPath);
  LuaCallResult result = luaEnv->DoString(*text, "LuaScript", scriptEnv);
  if (!result.ok) throw std::runtime_error(result.error.Text());

  // Handles are fetched once, after the script has defined its functions. A function assigned to
  // one of these names later is not picked up until Init runs again.
  luaAwake = scriptEnv.GetFunction("LuaAwake");
  luaStart = scriptEnv.GetFunction("LuaStart");
  luaUpdate = scriptEnv.GetFunction("LuaUpdate");
  luaLateUpdate = scriptEnv.GetFunction("LuaLateUpdate");
  luaFixUpdate = scriptEnv.GetFunction("LuaFixedUpdate");
  luaOnEnable = scriptEnv.GetFunction("LuaOnEnable");
  luaOnDisable = scriptEnv.GetFunction("LuaOnDisable");
  luaOnDestroy = scriptEnv.GetFunction("LuaOnDestroy");
}

void LuaScript::CallHook(const LuaFunction& fn) {
  if (!fn.alive()) return;
  LuaCallResult result = fn.Call();
  if (!result.ok) throw std::runtime_error(result.error.Text());
}

void LuaScript::Awake() {
  if (LuaPath.empty()) return;
  // Scripts can call Init themselves, and building a second time here would run the file twice.
  if (!scriptEnv) Init();
  CallHook(luaAwake);
}

void LuaScript::OnEnable() { CallHook(luaOnEnable); }
void LuaScript::Start() { CallHook(luaStart); }
void LuaScript::Update() { CallHook(luaUpdate); }
void LuaScript::LateUpdate() { CallHook(luaLateUpdate); }
void LuaScript::FixedUpdate() { CallHook(luaFixUpdate); }
void LuaScript::OnDisable() { CallHook(luaOnDisable); }

void LuaScript::OnDestroy() {
  // The copy keeps the handler callable after the member is reset below.
  LuaFunction onDestroy = luaOnDestroy;
  if (!scriptEnv) Logger::LogError(">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
  // Drop everything before the script's handler runs, so a throwing handler
  // still leaves the component released.
  luaOnEnable = luaAwake = luaStart = luaUpdate = luaLateUpdate = luaFixUpdate = luaOnDisable = luaOnDestroy =
      LuaFunction();
  scriptEnv = LuaTable();
  luaEnv = nullptr;
  CallHook(onDestroy);
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaScript>("", "LuaScript")
      .Base<Behaviour>()
      .Field("root", &LuaScript::root)
      .Field("LuaPath", &LuaScript::LuaPath)
      .Property("injections",
                [](LuaScript& s) {
                  // Scripts read the injections as {name = ..., value = ...} records.
                  std::vector<std::map<std::string, Value>> list;
                  for (const Injection& i : s.injections)
                    list.push_back({{"name", Value(i.name)}, {"value", Value(Ref<Object>(i.value))}});
                  return list;
                })
      .Property("Table", [](LuaScript& s) { return s.Table().ToValue(); })
      .Method("Init", &LuaScript::Init)
      .Method("Awake", &LuaScript::Awake);
}
