/*
 * Takes the game from the launch scene to its launcher script in one coroutine. Start begins
 * StartupRoutine, which runs its steps strictly one after another and waits only for those that
 * need more frames. The steps share two members: startTime_, which each timed step resets before
 * it is measured, and channelReady_, through which InitPackageName reports whether to go on. Order
 * matters: the version step may wipe downloaded files and the package step sets the manifest name,
 * both before the bundle manager's Initialize.
 */
#include "src/launch/GameLaunch.h"

#include <exception>
#include <utility>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/toolkit/Font.h"
#include "engine/toolkit/FontManager.h"
#include "engine/toolkit/RichTextOptions.h"
#include "engine/toolkit/ToolkitConfig.h"
#include "engine/toolkit/ToolkitObjectFactory.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/ResourceWebRequester.h"
#include "src/audio/AudioManager.h"
#include "src/core/BuildUtils.h"
#include "src/core/ChannelManager.h"
#include "src/core/Logger.h"
#include "src/core/LoggerHelper.h"
#include "src/lua/LuaManager.h"
#include "src/platform/GameUtility.h"
#include "src/sdk/SDKManager.h"
#include "src/ui/MyGLoader.h"

using AssetBundles::AssetBundleManager;

void GameLaunch::Start() { StartCoroutine(StartupRoutine()); }

void GameLaunch::ResetStartTime() { startTime_ = std::chrono::steady_clock::now(); }

// Reads startTime_ without resetting it, so a step must call ResetStartTime first or its figure
// includes the steps before it. The step name becomes part of the format text, so it must hold no
// braces. The cast truncates: 1.9 ms is logged as 1.
void GameLaunch::LogTiming(const char* step) const {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime_);
  engine::Debug::Log(engine::Format(std::string(step) + " use {0}ms", static_cast<long long>(ms.count())));
}

void GameLaunch::ApplyEngineSettings() {
  engine::Application::SetRunInBackground(true);
  engine::Application::SetTargetFrameRate(120);
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
}

void GameLaunch::ApplyToolkitSettings() {
  // A font missing from the built-in resources only costs a warning: the
  // placeholder keeps the family registered.
  engine::FontManager::RegisterFont(engine::Font::GetFont("simhei").raw(), "SimHei");
  // The first name picks the font, the second is the family it is registered under, so the two
  // need not match.
  engine::FontManager::RegisterFont(engine::Font::GetFont("SOURCEHANSERIFCN-BOLD").raw(), "Source Han Serif CN");
  engine::ToolkitObjectFactory::SetLoaderExtension<MyGLoader>();
  engine::ToolkitConfig::SetLoaderErrorSign("ui://Common/ImgMissing");
  engine::RichTextOptions::SetDefaultLinkUnderline(false);
}

engine::Routine GameLaunch::StartupRoutine() {
  ApplyEngineSettings();
  // Comes before the toolkit settings, so a warning about a missing font is raised after the
  // logger has started.
  LoggerHelper::Instance()->Startup();
  ApplyToolkitSettings();

  // A step whose work is done by the time it returns goes on in the same
  // frame: only work that really takes a frame waits for one.
  ResetStartTime();
  // The handle is declared in the if statement's initializer, so it stays alive through the
  // co_await and is gone before the timing line.
  if (engine::Coroutine step = StartCoroutine(InitAppVersion()); !step.finished()) co_await step;
  LogTiming("InitAppVersion");

  ResetStartTime();
  if (engine::Coroutine step = StartCoroutine(InitPackageName()); !step.finished()) co_await step;
  LogTiming("InitPackageName");
  // A routine hands no result back to the one that waits for it, so the outcome travels through
  // the member. It is valid only once the step above has finished.
  if (!channelReady_) co_return;

  ResetStartTime();
  if (engine::Coroutine step = StartCoroutine(AssetBundleManager::Instance()->Initialize()); !step.finished())
    co_await step;
  LogTiming("AssetBundleManager Initialize");

  // This step isn't timed; startTime_ still holds the previous step's start until the next reset.
  if (engine::Coroutine step = StartCoroutine(SDK::SDKManager::Instance()->Initialize()); !step.finished())
    co_await step;

  LuaManager::Instance()->Startup();
  // Set here and read at once: a wait for it would only cost a frame.
  luaManagerIsStartUp = true;

  AudioManager::Instance()->Startup();

  // One reset covers both bundle loads, so the logged figure is their sum: 30 ms and 50 ms give
  // about 80.
  ResetStartTime();
  if (engine::Coroutine step = StartCoroutine(LoadResidentBundle(launcherBundleName)); !step.finished())
    co_await step;
  if (engine::Coroutine step = StartCoroutine(LoadResidentBundle(LuaManager::Instance()->AssetbundleName()));
      !step.finished())
    co_await step;
  LogTiming("LuaManager StartHotfix");

  if (engine::Coroutine step = StartCoroutine(InitUIRoot()); !step.finished()) co_await step;

  LuaManager* lua = LuaManager::Instance();
  // The Lua manager outlives the scene, so on a later pass its flag is already true and the
  // launcher script is reloaded instead of loaded for the first time.
  if (lua->isStarted()) {
    lua->ReloadScript(launcherScriptName);
  } else {
    // Set before the call, so code that runs inside LoadScript already sees a started manager.
    lua->set_isStarted(true);
    lua->LoadScript(launcherScriptName);
  }
}

engine::Routine GameLaunch::InitAppVersion() {
  std::string builtIn;
  std::shared_ptr<ResourceWebRequester> request = ResourceWebRequester::Get();
  request->Init(BuildUtils::ResVersionFileName, AssetBundleUtility::GetAssetsFilePath(BuildUtils::ResVersionFileName),
                true);
  request->Start();
  if (!AssetBundleManager::Instance()->SettleNow(*request)) {
    // This request was not made by the bundle manager, so the condition itself calls Update on
    // each check. The lambda holds its own shared pointer, which keeps the request alive for the
    // whole wait.
    engine::WaitUntil done([request] {
      request->Update();
      return request->IsDone();
    });
    co_await std::move(done);
  }
  // The text is copied out before Dispose; on an error builtIn simply stays empty.
  if (request->error().empty()) builtIn = request->text();
  request->Dispose();

  // Without a persistent-data folder the paths below would be relative to
  // the working directory, whose "AssetBundles" folder is not ours to wipe.
  if (engine::Application::persistentDataPath().empty()) {
    engine::Debug::LogWarning("GameLaunch: no persistent-data folder; the built-in resource version is used as it is");
    GameChannel::ChannelManager::instance().appVersion = builtIn;
    co_return;
  }
  std::string installed;
  const std::string installedPath = AssetBundleUtility::GetPersistentDataPath(BuildUtils::ResVersionFileName);
  // A missing or unreadable file becomes empty text, which the code below treats as nothing
  // installed.
  if (!installedPath.empty()) installed = GameUtility::SafeReadAllText(installedPath).value_or(std::string());

  // The argument order matters: the installed version comes first, the candidate that may be newer
  // second.
  if (!installed.empty() && BuildUtils::CheckIsNewVersion(installed, builtIn)) {
    // The installed resources predate this build: they are dropped with
    // everything downloaded for them.
    GameUtility::SafeDeleteDir(AssetBundleUtility::GetPersistentDataPath());
  }
  if (installed.empty()) {
    // The write depends on the folder being there, but its outcome isn't checked: a failed write
    // still lets this run go on with the built-in version.
    if (GameUtility::CheckFileAndCreateDirWhenNeeded(installedPath))
      GameUtility::SafeWriteAllText(installedPath, builtIn);
    installed = builtIn;
  }
  GameChannel::ChannelManager::instance().appVersion = installed;
}

engine::Routine GameLaunch::InitPackageName() {
  // The member keeps its value between steps, so it is cleared first and becomes true only through
  // InitChannel below.
  channelReady_ = false;
  std::string packageName;
  std::shared_ptr<ResourceWebRequester> request =
      AssetBundleManager::Instance()->RequestAssetFileAsync(BuildUtils::PackageNameFileName, true);
  if (request) {
    if (!AssetBundleManager::Instance()->SettleNow(*request)) co_await request;
    if (request->error().empty()) packageName = request->text();
    request->Dispose();
  }
  // Runs even when the request was null or failed; the name is then empty, and InitChannel decides
  // whether the launch can go on.
  AssetBundleManager::SetManifestBundleName(packageName);
  channelReady_ = InitChannel(packageName);
}

bool GameLaunch::InitChannel(const std::string& packageName) {
  try {
    GameChannel::ChannelManager::instance().Init(packageName);
    return true;
  } catch (const std::exception& e) {
    Logger::LogError("GameLaunch: no channel for the package name '{0}': {1}", packageName, e.what());
    return false;
  }
}

// The name is taken by value because the coroutine outlives the call expression: a temporary
// string made for the argument is gone by the time the caller waits.
engine::Routine GameLaunch::LoadResidentBundle(std::string assetbundleName) {
  AssetBundleManager* manager = AssetBundleManager::Instance();
  // Marked before the load starts, so the bundle is already resident when its loader is disposed
  // below.
  manager->SetAssetBundleResident(assetbundleName, true);
  std::shared_ptr<BaseAssetBundleAsyncLoader> loader = manager->LoadAssetBundleAsync(assetbundleName);
  if (!loader) co_return;
  if (!manager->SettleNow(*loader)) co_await loader;
  loader->Dispose();
}

engine::Routine GameLaunch::InitUIRoot() {
  // A root that is still there from an earlier pass is kept, so no second one is made.
  if (engine::GameObject::Find("UIRoot")) co_return;
  engine::Ref<engine::GameObjectTemplate> prefab;
  std::shared_ptr<BaseAssetAsyncLoader> loader =
      AssetBundleManager::Instance()->LoadAssetAsync(uirootPrefabPath, engine::TypeOf<engine::GameObjectTemplate>());
  if (loader) {
    if (!AssetBundleManager::Instance()->SettleNow(*loader)) co_await loader;
    // The template is taken into a Ref before the loader is disposed. If no loader came back, or
    // it holds no template, prefab stays null and the error branch below handles both cases.
    prefab = loader->asset.As<engine::GameObjectTemplate>();
    loader->Dispose();
  }
  if (!prefab) {
    Logger::LogError(std::string("LoadAssetAsync uirootPrefabPath err : ") + uirootPrefabPath);
    co_return;
  }
  // The name is set explicitly because the Find above looks for exactly this text on the next
  // pass.
  if (engine::Ref<engine::GameObject> root = prefab->Instantiate(nullptr)) root->set_name("UIRoot");
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GameLaunch>("", "GameLaunch")
      .Base<Behaviour>()
      .StaticProperty("uirootPrefabPath", [] { return std::string(GameLaunch::uirootPrefabPath); })
      .Field("luaManagerIsStartUp", &GameLaunch::luaManagerIsStartUp)
      .Field("launchPrefab", &GameLaunch::launchPrefab)
      .Field("noticeTipPrefab", &GameLaunch::noticeTipPrefab)
      .Field("updater", &GameLaunch::updater);
}
