/*
 * Runs the foreground update, from finding the target version to restarting into the launch scene.
 * FetchTargetVersion sets serverResVersion_; CheckUpdate then fetches the server map and the
 * optional patch index, lists what differs, asks the player, downloads, installs and rebuilds the
 * client. The coroutines begin passes and wait, while Update steps the running pass and reports
 * progress. Prompts go out as Lua statements, and the answer comes back as a field of the
 * LauncherMain table that is polled each frame. The parsed map lives in the bundle manager, its
 * raw bytes in host_map until InstallUpdate takes them.
 */
#include "src/update/AssetbundleUpdater.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/UIPackage.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/SafePath.h"
#include "src/assets/ServerText.h"
#include "src/core/BuildUtils.h"
#include "src/core/ChannelManager.h"
#include "src/core/Logger.h"
#include "src/lua/LuaManager.h"
#include "src/platform/GameUtility.h"
#include "src/sdk/SDKManager.h"
#include "src/update/ResMapSignature.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ElapsedMs(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

AssetBundles::AssetBundleManager* Bundles() { return AssetBundles::AssetBundleManager::Instance(); }

// The most a version file, a resource map and a signature may hold. A body
// that passes its bound is not read on: an endless answer would otherwise
// fill the memory.
constexpr uint64_t kMaxVersionBytes = 1024;
constexpr uint64_t kMaxMapBytes = 64ull * 1024 * 1024;
constexpr uint64_t kMaxSignatureBytes = 1024;
// A version as a version folder may be named: dotted decimal numbers.
constexpr size_t kMaxVersionLength = 32;

// Spelled out rather than left to std::isspace, which depends on the locale and mustn't be given a
// negative char.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Fetched first, the last of them first of all (the download takes names from
// the end of the list).
constexpr const char* kPriorityNames[] = {"Test", "assetsmap_bytes.assetbundle", "lua.assetbundle",
                                          "uipackages.login.assetbundle", "lua.launcher.assetbundle"};

}  // namespace

// ---- script operations ------------------------------------------------------

void AssetbundleUpdater::StartR() {
  // InstallUpdate works the path out itself if this hasn't run.
  appVersionPath = AssetBundleUtility::GetPersistentDataPath(BuildUtils::ResVersionFileName);
  SetText("正在检测资源更新...");
}

void AssetbundleUpdater::GetTargetVersion(const std::string& file) { StartCoroutine(FetchTargetVersion(file)); }

// Needs serverResVersion_ to be set first, by GetTargetVersion or by the script, since the map's
// folder is named after it.
void AssetbundleUpdater::StartCheckUpdate() { StartCoroutine(CheckUpdate()); }

void AssetbundleUpdater::clearAssetBundles() { StartCoroutine(coClearAssetBundles()); }

// ---- talking to the launcher script -----------------------------------------

void AssetbundleUpdater::RunLauncher(const std::string& statement, const std::optional<std::string>& value) {
  LuaManager* lua = LuaManager::Instance();
  LuaEnv* env = lua->GetLuaEnv();
  // The text travels in a global instead of inside the statement, so a quote or line break in it
  // can't break the Lua source.
  if (value && env) env->SetGlobal(kValueGlobal, engine::Value(*value));
  lua->SafeDoString(statement);
  if (value && env) env->SetGlobal(kValueGlobal, engine::Value());
}

bool AssetbundleUpdater::LauncherFlagSet(const std::string& flag) {
  LuaEnv* env = LuaManager::Instance()->GetLuaEnv();
  if (!env) return false;
  LuaTable launcher = env->Globals().GetTable("LauncherMain");
  if (!launcher) return false;
  try {
    // Anything but nil counts, false included. This code reads the field and never clears it.
    return !launcher.Get(flag).IsNil();
  } catch (const std::exception&) {
    return true;  // a value that can't cross into C++ is still a value
  }
}

// The flag is a copy, as the caller's string may be gone before the wait ends. It is tested before
// the first wait, so a flag already set costs no frame; there is no time limit.
engine::Routine AssetbundleUpdater::WaitForLauncherFlag(std::string flag) {
  while (!LauncherFlagSet(flag)) co_await engine::NextFrame();
}

void AssetbundleUpdater::SetText(const std::string& text) const {
  if (cbSetText) cbSetText(text);
}

void AssetbundleUpdater::SetProgress(float value) const {
  if (cbSetPrg) cbSetPrg(value);
}

void AssetbundleUpdater::SetVisible(bool visible) const {
  if (cbSetVis) cbSetVis(visible);
}

// ---- fetching ---------------------------------------------------------------

engine::Routine AssetbundleUpdater::Fetch(std::string file, uint64_t maxBytes,
                                          std::shared_ptr<ResourceWebRequester>* out, bool* ok) {
  *ok = false;
  // An empty ex_url: the content server address + file (none without an address, after its error line).
  std::shared_ptr<ResourceWebRequester> requester = Bundles()->NewDownloadAssetFileAsync(file, std::string());
  *out = requester;
  // *ok is already false here and *out is null, which is why callers test the requester before
  // Dispose.
  if (!requester) co_return;
  requester->Start();
  // A near server answers within a few milliseconds: then no frame is spent waiting.
  Bundles()->SettleNow(*requester);
  // The stall rule of the file transfers: no progress for Time_OUT seconds fails the fetch.
  uint64_t lastReceived = 0;
  while (true) {
    requester->Update();
    if (requester->IsDone()) break;
    const uint64_t received = requester->www ? requester->www->downloadedBytes() : 0;
    const float now = engine::Time::realtimeSinceStartup();
    const float progress = requester->Progress();
    // More bytes or a higher fraction both count, so one of them standing still doesn't fail the
    // fetch.
    if (progress > requester->dprogress || received > lastReceived) {
      requester->dprogress = std::max(requester->dprogress, progress);
      lastReceived = received;
      requester->timeout = now;
    }
    if (received > maxBytes) {
      Logger::LogError("{0} passed {1} bytes: not read on", requester->url, maxBytes);
      requester->www->Abort();
      co_return;
    }
    // Despite its name, timeout holds the moment of the last progress: with Time_OUT at 10 and
    // progress last seen at 42, the fetch fails on the first frame after 52.
    if (now - requester->timeout > download.Time_OUT) {
      engine::Debug::LogFormat("Download stalled for more than {0}s: {1}", download.Time_OUT, requester->url);
      if (requester->www) requester->www->Abort();
      co_return;
    }
    co_await engine::NextFrame();
  }
  if (!DownloadPass::Succeeded(*requester)) co_return;
  // Checked again on the finished body: one that completes between two frames leaves the loop
  // before the check there is reached.
  if (requester->bytes().size() > maxBytes) {
    Logger::LogError("{0} passed {1} bytes: not used", requester->url, maxBytes);
    co_return;
  }
  *ok = true;
}

engine::Routine AssetbundleUpdater::FetchTargetVersion(std::string file) {
  // The script's call returns before any answer reaches it, as it always
  // has: its callbacks may be set after the call.
  co_await engine::NextFrame();
  while (true) {
    std::shared_ptr<ResourceWebRequester> requester;
    bool ok = false;
    if (engine::Coroutine fetch = StartCoroutine(Fetch(file, kMaxVersionBytes, &requester, &ok)); !fetch.finished())
      co_await fetch;
    std::string version;
    if (ok) {
      version = TrimVersionText(requester->text());
      // A successful answer can still be a web page. Refusing it here leads to the same retry
      // prompt as a failed fetch.
      if (!IsVersionText(version)) {
        Logger::LogError("The version file {0} holds no version: {1}", SafePath::Printable(file),
                         ServerText::Excerpt(requester->text()));
        ok = false;
      }
    }
    if (ok) {
      serverResVersion_ = std::move(version);
      requester->Dispose();
      RunLauncher(std::string("LauncherMain.GetTargetVersionSuccess(") + kValueGlobal + ")", serverResVersion_);
      co_return;
    }
    RunLauncher("LauncherMain.ShowCheck('网络错误','检测更新失败，请确认网络已经连接！','重试','IEnumerator')");
    co_await WaitForLauncherFlag("IEnumerator");
    if (requester) requester->Dispose();
  }
}

// Only the ends are trimmed: "1.2.0\r\n" becomes "1.2.0", while "1. 2" keeps its blank and fails
// IsVersionText. Text of blanks alone becomes empty and fails too.
std::string AssetbundleUpdater::TrimVersionText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Each dot needs a digit before it and the last character must be a digit: "7" and "1.20.3" pass;
// ".1", "1..2" and "1." don't. With no slash and no double dot, the text stays one folder name
// when put into a path.
bool AssetbundleUpdater::IsVersionText(std::string_view text) {
  if (text.empty() || text.size() > kMaxVersionLength) return false;
  bool digitBefore = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digitBefore = true;
    } else if (c == '.' && digitBefore) {
      digitBefore = false;
    } else {
      return false;
    }
  }
  return digitBefore;
}

// No value turns the signature checks of the map and the patch index off; any value, however poor,
// turns them on.
std::optional<std::string> AssetbundleUpdater::PackagedPublicKey() {
  const std::string path = AssetBundleUtility::GetStreamingAssetsFilePath(ResMapSignature::kPublicKeyFile);
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
  // Present but unreadable: an empty key, so no map passes rather than every map.
  return GameUtility::SafeReadAllText(path).value_or(std::string());
}

engine::Routine AssetbundleUpdater::FetchServerMap() {
  const std::optional<std::string> publicKey = PackagedPublicKey();
  while (true) {
    // Version 1.4.2 gives the folder v1.4.2/. Built inside the loop, so a version changed during
    // the prompt is used by the next try.
    const std::string file = "v" + serverResVersion_ + "/" + BuildUtils::ResMapFileName;
    std::shared_ptr<ResourceWebRequester> requester;
    bool ok = false;
    if (engine::Coroutine fetch = StartCoroutine(Fetch(file, kMaxMapBytes, &requester, &ok)); !fetch.finished())
      co_await fetch;
    std::vector<uint8_t> map;
    if (ok) map = requester->bytes();
    if (requester) requester->Dispose();

    // The signature is checked over the raw bytes before they are parsed. Its own bytes are read
    // only when its fetch succeeded, since a failed one may leave no requester.
    if (ok && publicKey) {
      std::shared_ptr<ResourceWebRequester> signature;
      bool fetched = false;
      engine::Coroutine fetch =
          StartCoroutine(Fetch(file + ResMapSignature::kSignatureSuffix, kMaxSignatureBytes, &signature, &fetched));
      if (!fetch.finished()) co_await fetch;
      // The signature covers the version too, so another version's map doesn't pass.
      ok = fetched && ResMapSignature::VerifyMap(serverResVersion_, map, signature->bytes(), *publicKey);
      if (signature) signature->Dispose();
      if (!ok) Logger::LogError("Resource map signature check failed: {0}", file);
      // Asked only of signed maps: an older map keeps its valid signature, so the signature alone
      // doesn't stop a step back.
      if (ok) ok = NotARollback();
    }

    ResMap parsed;
    // A map that fails to parse, or lists nothing, is no map: an HTML error
    // page or an empty body must not be installed as the new version.
    if (ok) ok = DownloadItem::ParseServerResMap(std::string_view(reinterpret_cast<const char*>(map.data()), map.size()),
                                                 parsed);  // logs the error itself
    ResMap& hostMap = Bundles()->host_res_map;
    // Emptied on each try, so a failed one leaves no entries of an earlier map behind.
    hostMap.Clear();
    if (ok) {
      hostMap = std::move(parsed);
      // The bytes as received are kept beside the parsed map, so that InstallUpdate writes exactly
      // what was checked.
      host_map = std::move(map);
      if (engine::Coroutine index = StartCoroutine(FetchPatchIndex(publicKey)); !index.finished()) co_await index;
      co_return;
    }
    host_map.clear();
    RunLauncher(std::string("LauncherMain.ShowCheck('网络错误',") + kValueGlobal + ",'重试','IEnumeratorResMap')",
                engine::Format("获取{0}版本文件列表失败！", ServerText::Shown(serverResVersion_)));
    co_await WaitForLauncherFlag("IEnumeratorResMap");
  }
}

// Patches are optional: a failure here is at most logged, never prompted, and the update goes on
// with whole files.
engine::Routine AssetbundleUpdater::FetchPatchIndex(std::optional<std::string> publicKey) {
  // Emptied first, so entries of an earlier version can't be applied to this one.
  patchIndex.items.clear();
  const std::string file = "v" + serverResVersion_ + "/" + PatchIndex::kFileName;
  std::shared_ptr<ResourceWebRequester> requester;
  bool ok = false;
  // Started, not nested: a fetch answered at once goes on in the same frame.
  if (engine::Coroutine fetch = StartCoroutine(Fetch(file, kMaxMapBytes, &requester, &ok)); !fetch.finished())
    co_await fetch;
  std::vector<uint8_t> text;
  if (ok) text = requester->bytes();
  // Read before Dispose. A 404 means there is no index and passes quietly; other failures are
  // logged.
  const bool absent = !ok && requester && requester->www && requester->www->responseCode() == 404;
  if (requester) requester->Dispose();
  if (!ok) {
    // A folder packed without earlier versions has none: whole files, as always.
    if (!absent) engine::Debug::LogFormat("No patch index for {0}: fetching whole files", file);
    co_return;
  }
  if (publicKey) {
    std::shared_ptr<ResourceWebRequester> signature;
    bool fetched = false;
    engine::Coroutine fetch =
        StartCoroutine(Fetch(file + ResMapSignature::kSignatureSuffix, kMaxSignatureBytes, &signature, &fetched));
    if (!fetch.finished()) co_await fetch;
    const bool verified =
        fetched && ResMapSignature::VerifyPatchIndex(serverResVersion_, text, signature->bytes(), *publicKey);
    if (signature) signature->Dispose();
    if (!verified) {
      Logger::LogError("Patch index signature check failed: {0}; fetching whole files", file);
      co_return;
    }
  }
  std::string error;
  if (!PatchIndex::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), patchIndex, error))
    Logger::LogError("Patch index {0} not used: {1}", file, error);
}

bool AssetbundleUpdater::NotARollback() const {
  const std::string& installed = GameChannel::ChannelManager::instance().appVersion;
  // The script can set serverResVersion_ directly, without the test in FetchTargetVersion, so it
  // is tested here too.
  if (!IsVersionText(serverResVersion_)) {
    Logger::LogError("Signed resource map refused: {0} is not a version", ServerText::Excerpt(serverResVersion_));
    return false;
  }
  // Asks whether the second version is newer than the first: server 1.3.0 against installed 1.4.0
  // is refused. An installed text that is no version has nothing to compare and passes.
  if (IsVersionText(installed) && BuildUtils::CheckIsNewVersion(serverResVersion_, installed)) {
    Logger::LogError("Signed resource map of version {0} refused: the installed version {1} is newer",
                     serverResVersion_, installed);
    return false;
  }
  return true;
}

// ---- the check --------------------------------------------------------------

void AssetbundleUpdater::BuildDownloadList() {
  download.LoadRecords();
  std::map<std::string, std::string> received;
  DownloadPass::ParseRecords(download.pref_str, received);
  const bool backgroundDone = engine::PlayerPrefs::GetInt("backgroundDownloaded", 0) == 1;

  AssetBundles::AssetBundleManager* bundles = Bundles();
  std::vector<std::string>& list = download.needDownloadList;
  // A name is listed when its md5 differs both from the record of received files and from the
  // installed map.
  for (const DownloadItem& item : bundles->host_res_map) {
    // Bit 0 marks items left to the background download until that is done: flags 1 and 3 are held
    // back, 0 and 2 go on.
    if (!backgroundDone && (item.flag & 1) != 0) continue;
    auto done = received.find(item.name);
    if (done != received.end() && done->second == item.md5) continue;
    const DownloadItem* local = bundles->local_res_map.Find(item.name);
    if (local && local->md5 == item.md5) continue;
    list.push_back(item.name);
  }

  for (const char* name : kPriorityNames) {
    // Each name found moves to the end in turn. From a, lua.assetbundle, b,
    // lua.launcher.assetbundle the list becomes a, b, lua.assetbundle, lua.launcher.assetbundle,
    // so the launcher bundle is fetched first.
    auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end()) continue;
    list.erase(it);
    list.push_back(name);
  }
  download.patches.Build(patchIndex, list, received, bundles->local_res_map, bundles->host_res_map);
  // Kept because needDownloadList shrinks during the download; ProgressText shows it as the total.
  totalFileNum = static_cast<int32_t>(list.size());
}

engine::Routine AssetbundleUpdater::CheckUpdate() {
  co_await engine::NextFrame();  // as in FetchTargetVersion
  // A step done at once goes on in the same frame.
  if (engine::Coroutine map = StartCoroutine(FetchServerMap()); !map.finished()) co_await map;
  BuildDownloadList();
  download.SumDownloadSize(Bundles()->host_res_map);

  // Nothing to fetch still goes through UpdateFinish, so a new version that changes none of the
  // client's files has its map and version installed.
  if (download.needDownloadList.empty()) {
    if (engine::Coroutine finish = StartCoroutine(UpdateFinish(false)); !finish.finished()) co_await finish;
    co_return;
  }

  RunLauncher(std::string("LauncherMain.ShowCheck('更新提示',") + kValueGlobal + ",'确定','IEnumerator')",
              engine::Format("本次更新需要下载{0}资源！", SizeText(download.downloadSize)));
  co_await WaitForLauncherFlag("IEnumerator");

  SetText("正在更新资源...");
  SetProgress(0);
  SetVisible(true);
  totalDownloadCount = static_cast<int32_t>(download.needDownloadList.size());
  engine::Debug::LogFormat("{0} resources to update...", totalDownloadCount);

  Clock::time_point start = Clock::now();
  co_await DownloadAll();
  engine::Debug::LogFormat("Update use {0}ms", ElapsedMs(start));

  // Update stops reporting once the pass has ended, so the full bar is set here.
  SetProgress(1);
  start = Clock::now();
  // UpdateFinish(true) in two steps: the launch scene replaces this
  // component, so the timing line must be written before it is loaded.
  InstallUpdate();
  co_await RebuildClient();
  engine::Debug::LogFormat("UpdateFinish use {0}ms", ElapsedMs(start));
  LoadLaunchScene();
}

// ---- download ---------------------------------------------------------------

engine::Routine AssetbundleUpdater::DownloadAll() {
  // One turn is one pass. Names still in the list afterwards lead to a prompt and another pass,
  // and the routine returns only when none are left.
  while (true) {
    download.Begin();
    while (download.Running()) co_await engine::NextFrame();
    if (download.needDownloadList.empty()) co_return;
    if (download.storageFull) {
      // The constant is placed inside a quoted Lua string, so it must hold no single quote or line
      // break.
      RunLauncher(std::string("LauncherMain.ShowCheck('更新失败','") + DownloadPass::kStorageFullText +
                  "','重试','IEnumerator')");
    } else {
      RunLauncher("LauncherMain.ShowCheck('网络错误','游戏更新失败，请确认网络已经连接！','重试','IEnumerator')");
    }
    co_await WaitForLauncherFlag("IEnumerator");
  }
}

void AssetbundleUpdater::Update() {
  if (!download.isDownloading) return;
  const ResMap& hostMap = Bundles()->host_res_map;
  download.Step(hostMap, serverResVersion_);
  SetProgress(download.Fraction(hostMap));
  SetText(ProgressText());
}

std::string AssetbundleUpdater::ProgressText() const {
  const ResMap& hostMap = Bundles()->host_res_map;
  const float fraction = download.Fraction(hostMap);
  const int32_t doneKilobytes = download.DoneKilobytes(hostMap);
  const double percent = std::ceil(static_cast<double>(fraction * 100.0f));
  // Both sizes to one decimal, rounded up: a whole-megabyte total under a
  // one-decimal count read "3.8M/3M" near the end of every update.
  const auto megabytes = [](int32_t kilobytes) { return std::ceil(kilobytes / 1024.0 * 10) / 10; };
  // With 1500 of 3900 kilobytes done, 1500 / 1024 is 1.46 and shows as 1.5, and 3900 / 1024 is
  // 3.81 and shows as 3.9.
  return "正在更新资源" + engine::ToText(percent) + "%(" + engine::ToText(megabytes(doneKilobytes)) + "M/" +
         engine::ToText(megabytes(download.downloadSize)) + "M)     文件数量(" +
         std::to_string(download.DownLoadedList.size()) + "/" + std::to_string(totalFileNum) + ")";
}

std::string AssetbundleUpdater::SizeText(int32_t kilobytes) {
  if (kilobytes < 1024) return std::to_string(kilobytes) + "K";
  // One decimal, halves rounded away from zero; kilobytes * 10 / 1024 is exact in a double.
  const long long tenths = static_cast<long long>(std::floor(kilobytes * 10.0 / 1024.0 + 0.5));
  // 1587 is 15.498 tenths and gives 1.5M, 1588 is 15.508 and gives 1.6M. ProgressText rounds up
  // instead, so it shows 1.6M for both.
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "M";
}

// ---- finish and clearing ----------------------------------------------------

void AssetbundleUpdater::InstallUpdate() {
  SetText("正在准备资源...");
  if (appVersionPath.empty())
    appVersionPath = AssetBundleUtility::GetPersistentDataPath(BuildUtils::ResVersionFileName);

  // The map first, then the version, and the record of received files only
  // once both are in place: a process killed in between leaves a state the
  // next check resumes from (files already received are not fetched again).
  // A file that already holds what it would be given is left alone: an
  // up-to-date start then writes and syncs nothing.
  bool installed = true;
  if (!host_map.empty()) {
    const std::string mapPath = AssetBundleUtility::GetPersistentDataPath(BuildUtils::ResMapFileName);
    if (GameUtility::SafeReadAllBytes(mapPath) != host_map)
      installed = GameUtility::SafeWriteAllBytes(mapPath, host_map);
    host_map.clear();
  }
  // A missing version file differs too and is written. The write stands before "&& installed", so
  // it is made even if the map's failed, and one failure of the two leaves installed false.
  if (GameUtility::SafeReadAllText(appVersionPath) != serverResVersion_)
    installed = GameUtility::SafeWriteAllText(appVersionPath, serverResVersion_) && installed;
  GameChannel::ChannelManager::instance().appVersion = serverResVersion_;
  if (installed) {
    download.ClearRecords();
    engine::PlayerPrefs::Save();
    DownloadPass::RemovePartFiles();
  } else {
    Logger::LogError("UpdateFinish: version {0} could not be installed; the received files stay recorded",
                     serverResVersion_);
  }
}

// With restart false the launcher script is told and carries on in the running client. CheckUpdate
// carries out the restart steps itself to time them, so a change to them belongs in both places.
engine::Routine AssetbundleUpdater::UpdateFinish(bool restart) {
  InstallUpdate();
  if (!restart) {
    RunLauncher("LauncherMain.UpdateFinish(false)");
    co_return;
  }
  co_await RebuildClient();
  LoadLaunchScene();
}

engine::Routine AssetbundleUpdater::coClearAssetBundles() {
  // The records go before the files: one that outlived its file would make BuildDownloadList skip
  // a file that is no longer there.
  download.ClearRecords();
  engine::PlayerPrefs::DeleteKey("backgroundlocalversion_map");
  engine::PlayerPrefs::DeleteList("backgroundlocalversion_map");
  // With the flag at 1 the background download doesn't start and BuildDownloadList holds no item
  // back, so the next check covers the background items too.
  engine::PlayerPrefs::SetInt("backgroundDownloaded", 1);
  engine::PlayerPrefs::Save();
  GameUtility::SafeDeleteDir(AssetBundleUtility::GetPersistentDataPath());
  co_await RebuildClient();
  LoadLaunchScene();
}

// The bundle manager is cleaned up and set up again before Lua and the SDK restart. Callers load
// the launch scene after this has finished.
engine::Routine AssetbundleUpdater::RebuildClient() {
  AssetBundles::AssetBundleManager* bundles = Bundles();
  co_await bundles->Cleanup();
  co_await bundles->Initialize();
  LuaManager::Instance()->Restart(true);
  SDK::SDKManager::Instance()->Restart();
  // The views go before their packages, so none is left using a package that has been removed.
  if (engine::GRoot* root = engine::GRoot::inst()) root->RemoveChildren(0, -1, true);
  engine::UIPackage::RemoveAllPackages();
}

// The load isn't waited for, and it ends this component, so no needed work may follow the call.
void AssetbundleUpdater::LoadLaunchScene() { engine::SceneManager::LoadSceneAsync(0); }

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using U = AssetbundleUpdater;
  ClassBuilder<AssetbundleUpdater>("", "AssetbundleUpdater")
      .Base<Behaviour>()
      .Constant("MAX_DOWNLOAD_NUM", AssetbundleUpdater::MAX_DOWNLOAD_NUM)
      .Method("SetDeleSetText", &U::SetDeleSetText, {"cb"})
      .Method("SetDeleSetPrg", &U::SetDeleSetPrg, {"cb"})
      .Method("SetDeleSetVis", &U::SetDeleSetVis, {"cb"})
      .Field("cbSetText", &U::cbSetText)
      .Field("cbSetPrg", &U::cbSetPrg)
      .Field("cbSetVis", &U::cbSetVis)
      .Method("StartR", &U::StartR)
      .Method("isNeedUpdate", &U::isNeedUpdate)
      .Method("GetTargetVersion", &U::GetTargetVersion, {"file"})
      .Method("StartCheckUpdate", &U::StartCheckUpdate)
      .Method("clearAssetBundles", &U::clearAssetBundles)
      .Method("coClearAssetBundles", &U::coClearAssetBundles)
      .Property("serverResVersion", [](const U& u) { return u.serverResVersion(); },
                [](U& u, const std::string& v) { u.set_serverResVersion(v); })
      .Field("appVersionPath", &U::appVersionPath)
      .Field("totalFileNum", &U::totalFileNum)
      .Field("totalDownloadCount", &U::totalDownloadCount)
      .Property("needDownloadList", [](const U& u) { return u.download.needDownloadList; },
                [](U& u, const std::vector<std::string>& v) { u.download.needDownloadList = v; })
      .Property("DownLoadedList", [](const U& u) { return u.download.DownLoadedList; })
      .Property("downloadSize", [](const U& u) { return u.download.downloadSize; })
      .Property("isDownloading", [](const U& u) { return u.download.isDownloading; })
      .Property("hasError", [](const U& u) { return u.download.hasError; })
      .Property("pref_str", [](const U& u) { return u.download.pref_str; })
      .Property("Time_OUT", [](const U& u) { return u.download.Time_OUT; },
                [](U& u, float v) { u.download.Time_OUT = v; })
      .Property("maxDownloadNum", [](const U& u) { return u.download.MAX_DOWNLOAD_NUM; },
                [](U& u, int v) { u.download.MAX_DOWNLOAD_NUM = std::max(U::MAX_DOWNLOAD_NUM, v); });
}
