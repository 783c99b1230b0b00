#pragma once
// GameLaunch: the program's entry point, a component of the launch scene
// (build index 0). Before its first frame it starts the start-up routine,
// which in order: applies the engine settings (run in background, 120 frames
// a second, never sleep), starts the log capture, applies the UI toolkit
// settings, settles the installed resource version, reads the package name,
// initialises the bundle manager, the SDK bridge, the Lua manager and the
// audio manager, loads the launcher and script bundles as resident bundles,
// makes sure a "UIRoot" object exists and hands over to the launcher script
// "Launcher.LauncherMain". The routine runs again each time the launch scene
// loads; the managers survive scene loads and are reused.
//
// Version step: the built-in "res_version.bytes" (streaming-assets folder,
// read through a web request) against the installed one (persistent bundle
// folder). An installed version older than the built-in one wipes the
// persistent bundle folder; a missing one is written from the built-in one.
// appVersion gets the installed version (still the old one after a wipe).
//
// Failures never stop the routine except an unknown channel kind: the
// routine logs one error line and ends there, as nothing after it can work
// without a channel. Unreadable files count as empty text; a missing UI root
// template logs "LoadAssetAsync uirootPrefabPath err : UI/Prefab/UIRoot.prefab"
// and the launcher script still starts.
//
// Timing lines go to the engine log as plain messages "<step> use {0}ms" (whole
// milliseconds of a monotonic clock since the step's start).
#include <chrono>
#include <string>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Behaviour.h"
#include "src/update/AssetbundleUpdater.h"

class GameLaunch : public engine::Behaviour {
 public:
  static constexpr const char* uirootPrefabPath = "UI/Prefab/UIRoot.prefab";
  static constexpr const char* launcherBundleName = "lua.launcher.assetbundle";
  static constexpr const char* launcherScriptName = "Launcher.LauncherMain";

  // Set once the Lua manager has been started in this pass.
  bool luaManagerIsStartUp = false;
  // Held for the scene's authors; the routine doesn't use them.
  engine::Ref<engine::GameObjectTemplate> launchPrefab;
  engine::Ref<engine::GameObjectTemplate> noticeTipPrefab;
  engine::Ref<AssetbundleUpdater> updater;

  void Start() override;

 private:
  engine::Routine StartupRoutine();
  engine::Routine InitAppVersion();
  engine::Routine InitPackageName();
  engine::Routine LoadResidentBundle(std::string assetbundleName);
  engine::Routine InitUIRoot();
  // Kept out of the routines: the error is caught in a plain frame.
  static bool InitChannel(const std::string& packageName);
  static void ApplyEngineSettings();
  static void ApplyToolkitSettings();

  void ResetStartTime();
  void LogTiming(const char* step) const;

  std::chrono::steady_clock::time_point startTime_;
  bool channelReady_ = false;
};
