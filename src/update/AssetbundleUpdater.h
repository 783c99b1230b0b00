#pragma once
// AssetbundleUpdater: brings the device's resources up to the content
// server's version while the launcher screen is shown. The launcher script
// drives it:
//
//   updater:SetDeleSetText(fn) / SetDeleSetPrg(fn) / SetDeleSetVis(fn)
//   updater:StartR()                          -- "正在检测资源更新..."
//   updater:GetTargetVersion("version.txt")   -- LauncherMain.GetTargetVersionSuccess(version)
//   updater:StartCheckUpdate()                -- map, list, size prompt, download, finish, restart
//
// The check fetches "v" + serverResVersion + "/res_map.txt", lists every file
// whose md5 differs from the device map and from the files an unfinished
// update already received ("localversion_map"), asks the player to confirm the
// size, runs download passes (DownloadPass, at most MAX_DOWNLOAD_NUM transfers)
// until nothing is left, and finishes: installs the map and the version, then
// rebuilds the bundle manager, replaces the Lua environment, resets the SDK
// bridge, empties the UI and loads the launch scene again.
//
// Talking to the launcher script: prompts are LuaManager::SafeDoString
// statements calling LauncherMain.ShowCheck; after each one the routine waits,
// checking once per frame, until the LauncherMain field named by the prompt's
// flag holds a value. A text that contains a server value (the version, a
// size) reaches Lua as a string value in the global kValueGlobal, which the
// statement names, never as script text.
//
// Signed maps: when the packaged bundle folder holds the public key file
// (ResMapSignature::kPublicKeyFile), the check also fetches
// "res_map.txt" + ResMapSignature::kSignatureSuffix from the same server folder
// and accepts the map only with a valid signature; a missing or wrong one is a
// failed map fetch (its retry prompt). The persistent folder is never asked
// for the key, since downloads land there.
//
// The map's signature covers "v" + serverResVersion + a line feed + the map
// (ResMapSignature::VerifyMap), and a signed map of a version older than the
// installed one (ChannelManager's appVersion) is refused as a failed fetch.
//
// Server answers are checked before use. The version text is trimmed of
// surrounding white space and must be a dotted version of at most 32
// characters ("1.0.1"); anything else is a failed version fetch. The map must
// parse by DownloadItem::ParseServerResMap (32-digit md5s, sizes, at least
// one valid line), else it is a failed map fetch and nothing of it is kept.
// The version, map and signature fetches follow the stall rule of the file
// transfers (no progress for Time_OUT seconds fails them) and stop reading a
// body past a bound (1 KiB, 64 MiB, 1 KiB). Prompts and log lines carry at
// most a short excerpt of a server text (ServerText).
//
// Failures of the network are never final: every fetch is retried after a
// prompt, as often as the player answers it. A pass that couldn't store its
// files for lack of room ends in the prompt DownloadPass::kStorageFullText
// instead of the network one; its retry writes the files that had arrived and
// fetches only the others.
//
// The transfers in flight are at most MAX_DOWNLOAD_NUM (5); the scripts may
// raise that limit through the property maxDownloadNum (never below 5).
//
// Ownership: a component on a launcher scene object; its routines stop with
// it. The display callbacks are held by value and may be empty. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Behaviour.h"
#include "src/update/DownloadPass.h"
#include "src/update/PatchIndex.h"

class AssetbundleUpdater : public engine::Behaviour {
 public:
  static constexpr int MAX_DOWNLOAD_NUM = 5;
  // The Lua global through which server texts reach the launcher's calls.
  static constexpr const char* kValueGlobal = "AssetbundleUpdaterValue";

  using TextCallback = std::function<void(std::string)>;
  using ProgressCallback = std::function<void(float)>;
  using VisibleCallback = std::function<void(bool)>;

  // ---- offered to the launcher script ----
  void SetDeleSetText(TextCallback cb) { cbSetText = std::move(cb); }
  void SetDeleSetPrg(ProgressCallback cb) { cbSetPrg = std::move(cb); }
  void SetDeleSetVis(VisibleCallback cb) { cbSetVis = std::move(cb); }
  // Sets appVersionPath and shows "正在检测资源更新...".
  void StartR();
  bool isNeedUpdate() const { return true; }
  // Starts the version fetch (FetchTargetVersion) as a routine on this component.
  void GetTargetVersion(const std::string& file);
  // Starts the update check (CheckUpdate) as a routine on this component.
  void StartCheckUpdate();
  // Starts coClearAssetBundles as a routine on this component.
  void clearAssetBundles();
  // After the downloaded resources changed: the bundle manager reloads its
  // data, the Lua environment and the SDK bridge's handlers are replaced and
  // the UI is emptied. The caller then loads the launch scene.
  static engine::Routine RebuildClient();
  // Forgets every downloaded resource: the record preferences, the
  // background flag (set to 1), the whole persistent bundle folder; then
  // rebuilds and restarts as the finish does.
  engine::Routine coClearAssetBundles();

  // ---- the routines and steps behind them ----
  // GET SERVER_RESOURCE_ADDR + file; the trimmed text, when it is a version,
  // becomes serverResVersion and is handed to
  // LauncherMain.GetTargetVersionSuccess. Retried after a prompt.
  engine::Routine FetchTargetVersion(std::string file);
  engine::Routine CheckUpdate();
  // Fills host_res_map and host_map from the server map (and checks its
  // signature when a key is packaged). A map that can't be fetched, fails its
  // check or breaks the server map format leaves both empty and is retried
  // after a prompt.
  engine::Routine FetchServerMap();
  // Fetches the server folder's patch index (PatchIndex) into patchIndex,
  // checking its signature when a key is packaged. A missing, unreadable,
  // unsigned or damaged index leaves it empty (whole files), with one line.
  engine::Routine FetchPatchIndex(std::optional<std::string> publicKey);
  // Appends the files to fetch to needDownloadList, the priority names last,
  // and plans the patches among them (download.patches).
  void BuildDownloadList();
  // Runs download passes until none leaves failed files, with the retry
  // prompt between them.
  engine::Routine DownloadAll();
  // Installs the map and the version; with `restart` also rebuilds the
  // managers and loads the launch scene, else tells the script UpdateFinish(false).
  engine::Routine UpdateFinish(bool restart);

  // The version file's text without surrounding white space.
  static std::string TrimVersionText(std::string_view text);
  // Dotted decimal numbers ("1", "1.0.1"), at most 32 characters.
  static bool IsVersionText(std::string_view text);

  // "512K" below 1024 kilobytes, else megabytes with one decimal, "1.5M".
  static std::string SizeText(int32_t kilobytes);
  // The status text of a running download.
  std::string ProgressText() const;

  void Update() override;
  // Its transfers end with it: a launcher screen that goes away leaves no download running.
  void OnDestroy() override { download.Stop(); }

  const std::string& serverResVersion() const { return serverResVersion_; }
  void set_serverResVersion(std::string version) { serverResVersion_ = std::move(version); }

  std::string appVersionPath;
  int32_t totalFileNum = 0;
  int32_t totalDownloadCount = 0;
  // The raw server map, kept for the finish.
  std::vector<uint8_t> host_map;
  // The server folder's patches; empty without any.
  PatchIndex patchIndex;
  TextCallback cbSetText;
  ProgressCallback cbSetPrg;
  VisibleCallback cbSetVis;
  // The lists, flags, size (kilobytes), Time_OUT and "localversion_map" text.
  DownloadPass download{"localversion_map", MAX_DOWNLOAD_NUM};

 private:
  // Runs a LauncherMain statement; `value`, when given, is the string in
  // kValueGlobal while it runs.
  static void RunLauncher(const std::string& statement, const std::optional<std::string>& value = std::nullopt);
  // True once LauncherMain[flag] holds a value.
  static bool LauncherFlagSet(const std::string& flag);
  static engine::Routine WaitForLauncherFlag(std::string flag);
  // Steps 1 to 5 of the finish: status text, map, version, record emptied.
  void InstallUpdate();
  static void LoadLaunchScene();
  // Fetches `file` (below the content server address) to its end; `out` is
  // empty when no request could be made. `ok` is set when it succeeded
  // without stalling for more than Time_OUT seconds and within `maxBytes`.
  engine::Routine Fetch(std::string file, uint64_t maxBytes, std::shared_ptr<ResourceWebRequester>* out, bool* ok);
  // False, with an error line, when a signed map's version is older than the
  // installed one (or no version at all).
  bool NotARollback() const;
  // The packaged public key, when there is one (a key that can't be read
  // is an empty text, which verifies nothing).
  static std::optional<std::string> PackagedPublicKey();

  void SetText(const std::string& text) const;
  void SetProgress(float value) const;
  void SetVisible(bool visible) const;

  std::string serverResVersion_;
};
