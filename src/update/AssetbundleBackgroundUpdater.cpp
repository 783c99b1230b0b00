/*
 * Fetches the server map's background items while the game runs, split between a routine and the
 * per-frame Update. StartCheckBackgroundUpdate starts BackgroundUpdate, which queues the items
 * whose md5 isn't recorded yet, begins a pass and waits; Update advances that pass and refreshes
 * percent. The two meet in `download`, whose state tells the routine when a pass has ended and
 * whether names are left. A pass that leaves names is repeated after a wait, and completion is
 * stored in PlayerPrefs before Lua is told.
 */
#include "src/update/AssetbundleBackgroundUpdater.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/log/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "src/lua/LuaManager.h"

namespace {

// AssetbundleUpdater.cpp reads and sets the same key as a plain literal, so the two spellings must
// change together.
constexpr const char* kDoneKey = "backgroundDownloaded";

const ResMap& HostMap() { return AssetBundles::AssetBundleManager::Instance()->host_res_map; }

}  // namespace

bool AssetbundleBackgroundUpdater::StartCheckBackgroundUpdate(const std::string& version) {
  // A paused pass has isDownloading clear and may have every name in flight,
  // so the routine itself is asked too: a second routine would share the lists.
  if (download.isDownloading || !download.needDownloadList.empty() || !routine_.finished() ||
      engine::PlayerPrefs::GetInt(kDoneKey, 0) == 1)
    return false;
  // Stored before the routine starts, because Update passes it to each Step.
  serverResVersion = version;
  routine_ = StartCoroutine(BackgroundUpdate());
  return static_cast<bool>(routine_);
}

engine::Routine AssetbundleBackgroundUpdater::BackgroundUpdate() {
  // Asked again because the routine is public and can be started without
  // StartCheckBackgroundUpdate.
  if (engine::PlayerPrefs::GetInt(kDoneKey, 0) == 1) co_return;

  DownloadPass::ParseRecords(download.LoadRecords(), pref_map);

  for (const DownloadItem& item : HostMap()) {
    if (item.flag != 1) continue;
    auto recorded = pref_map.find(item.name);
    // A name recorded with another md5 is queued again: recorded as aa but listed by the server as
    // bb, the file is stale.
    if (recorded != pref_map.end() && recorded->second == item.md5) continue;
    download.needDownloadList.push_back(item.name);
  }
  download.SumDownloadSize(HostMap());
  if (download.needDownloadList.empty()) co_return;

  // With the default limits, passes that bring nothing in wait on 1, 2, 4, 8, 16, 32 and then 60
  // seconds, 64 being cut to 60.
  float delay = retryDelayMin;
  while (true) {
    if (Setting::SERVER_RESOURCE_ADDR().empty()) {
      // Every transfer would fail at once; wait instead of failing each frame.
      engine::Debug::Log("Background download waits for the content server address");
      while (Setting::SERVER_RESOURCE_ADDR().empty()) co_await engine::NextFrame();
    }
    const size_t receivedBefore = download.DownLoadedList.size();
    download.Begin();
    while (download.Running()) co_await engine::NextFrame();
    if (download.needDownloadList.empty()) break;

    // A failing server or file is not hammered: the pause doubles after each
    // pass that got nothing in (up to retryDelayMax), and starts again from
    // retryDelayMin after one that did. Jitter keeps many clients apart.
    if (download.DownLoadedList.size() > receivedBefore) delay = retryDelayMin;
    const float wait = RetryWait(delay);
    engine::Debug::LogFormat("Background download retries in {0}s", wait);
    const float until = engine::Time::realtimeSinceStartup() + wait;
    while (engine::Time::realtimeSinceStartup() < until) co_await engine::NextFrame();
    delay = std::min(delay * 2, retryDelayMax);
  }

  download.ClearRecords();
  engine::PlayerPrefs::DeleteKey(download.recordKey());
  engine::PlayerPrefs::SetInt(kDoneKey, 1);
  // Saved once the record is gone and the flag is set, and before Lua runs, so a failing script
  // can't undo the completion.
  engine::PlayerPrefs::Save();
  download.pref_str.clear();

  // Without a Lua environment or that global function nobody is told, yet the download counts as
  // complete.
  if (LuaEnv* env = LuaManager::Instance()->GetLuaEnv()) {
    LuaFunction finished = env->GetGlobalFunction("BackgroundDownloadFinish");
    if (finished) {
      LuaCallResult result = finished.Call({engine::Value(std::string())});
      if (!result.ok) Logger::LogError("BackgroundDownloadFinish failed: {0}", result.error.Text());
    }
  }
}

float AssetbundleBackgroundUpdater::RetryWait(float delay) {
  // Static, so it is seeded once; a delay of 8 gives a wait between 4 and 8 seconds.
  static std::mt19937 random{std::random_device{}()};
  // Between half the delay and the whole of it.
  return delay * std::uniform_real_distribution<float>(0.5f, 1.0f)(random);
}

void AssetbundleBackgroundUpdater::Update() {
  if (!download.isDownloading || download.paused) return;
  const ResMap& hostMap = HostMap();
  download.Step(hostMap, serverResVersion);
  // Rounded up: a fraction of 0.421 shows 43, and 0.995 already shows 100 before the last file is
  // in.
  percent = std::ceil(download.Fraction(hostMap) * 100.0f);
  engine::Debug::LogFormat("下載{0}%%", percent);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using B = AssetbundleBackgroundUpdater;
  ClassBuilder<AssetbundleBackgroundUpdater>("", "AssetbundleBackgroundUpdater")
      .Base<Behaviour>()
      .Method("StartCheckBackgroundUpdate", &B::StartCheckBackgroundUpdate, {"version"})
      .Method("pause", &B::pause)
      .Method("resume", &B::resume)
      .Field("percent", &B::percent)
      .Field("serverResVersion", &B::serverResVersion)
      .Field("pref_map", &B::pref_map)
      .Property("MAX_DOWNLOAD_NUM", [](const B& b) { return b.download.MAX_DOWNLOAD_NUM; },
                [](B& b, int v) { b.download.MAX_DOWNLOAD_NUM = v; })
      .Property("needDownloadList", [](const B& b) { return b.download.needDownloadList; })
      .Property("DownLoadedList", [](const B& b) { return b.download.DownLoadedList; })
      .Property("downloadSize", [](const B& b) { return b.download.downloadSize; })
      .Property("isDownloading", [](const B& b) { return b.download.isDownloading; })
      .Property("hasError", [](const B& b) { return b.download.hasError; })
      .Property("pref_str", [](const B& b) { return b.download.pref_str; })
      .Property("Time_OUT", [](const B& b) { return b.download.Time_OUT; },
                [](B& b, float v) { b.download.Time_OUT = v; });
}
