#pragma once
// LuaManager: owns the client's one Lua environment. It builds the
// environment (script loader over the bundle manager's asset cache, the
// native modules "pb", "pack", "rapidjson"), runs short statements safely,
// loads and reloads modules by name, starts the launcher, hotfix and game
// entry scripts, forwards pauses and resumes, and ticks the environment once
// a frame.
//
// SafeDoString is the only way script text runs: an error is logged as
// "SafeDoString Error : " + the statement and never propagates.
//
// Module names go into statements as escaped Lua string literals, so a name
// can only ever name a module.
//
// Restart(true) replaces the environment: the old one is marked replaced (no
// call into it is made again) and kept open, so objects it created stay
// valid; it is released with the manager.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/core/MonoSingleton.h"
#include "src/lua/LuaUpdater.h"
#include "src/lua/binding/LuaEnv.h"



class LuaManager : public MonoSingleton<LuaManager> {
 public:
  static constexpr const char* luaAssetbundleAssetName = "Lua";
  static constexpr const char* luaConfigAssetbundleAssetName = "aulgifnoc";
  static constexpr const char* luaScriptsFolder = "LuaScripts";
  static constexpr const char* luaConfigScriptsFolder = "AssetsPackage/aulgifnoc";
  static constexpr const char* commonMainScriptName = "Common.Main";
  static constexpr const char* gameMainScriptName = "GameMain";
  static constexpr const char* gameUpdateFinishScriptName = "LauncherMain";
  static constexpr const char* hotfixMainScriptName = "Lua.HotfixMain";

  // The current environment; replaced by a restart.
  std::shared_ptr<LuaEnv> luaEnv;
  // The per-frame forwarder on this object; set by OnInit.
  engine::Ref<LuaUpdater> luaUpdater;

  bool isStarted() const { return isStarted_; }
  void set_isStarted(bool started) { isStarted_ = started; }
  bool HasGameStart() const { return hasGameStart_; }
  const std::string& AssetbundleName() const { return assetbundleName_; }

  LuaEnv* GetLuaEnv() const { return luaEnv.get(); }

  // The environment's loader: maps a module name to its package path and
  // returns the cached script text, or nothing (after one error line).
  static std::optional<std::string> CustomLoader(std::string& filepath);

  void SafeDoString(const std::string& scriptContent);
  void LoadScript(const std::string& scriptName);
  void ReloadScript(const std::string& scriptName);
  void StartHotfix(bool restart = false);
  void StopHotfix();
  void StartGame();
  void OnInit();
  void Restart(bool restart);

  // A Lua string literal (single-quoted) whose value is `text`.
  static std::string QuoteLuaString(const std::string& text);

  void Update() override;
  void OnApplicationPause(bool paused) override;
  // Closes the environments when the manager ends: script objects hold
  // references back to the manager, a cycle nothing else would break.
  void OnDestroy() override;

 protected:
  void Init() override;
  void set_HasGameStart(bool started) { hasGameStart_ = started; }
  void set_AssetbundleName(std::string name) { assetbundleName_ = std::move(name); }

 private:
  void InitLuaEnv();

  bool isStarted_ = false;
  bool hasGameStart_ = false;
  std::string assetbundleName_;
  // Replaced environments, kept open for the objects they created.
  std::vector<std::shared_ptr<LuaEnv>> replacedEnvs_;
};
