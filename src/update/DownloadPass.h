#pragma once
// DownloadPass: the transfer bookkeeping of one updater and its per-frame
// step, shared by the foreground updater (AssetbundleUpdater) and the
// background one (AssetbundleBackgroundUpdater). Each owns one pass object
// and calls Step from its own per-frame hook.
//
// Where the work happens:
//  - fetching (FeedQueue, the one place a file's bytes are fetched): the
//    transfers sit in a WebQueue, which the web worker refills the moment
//    one ends, at most MAX_DOWNLOAD_NUM at once, in the order the names are
//    taken from the end of needDownloadList. Each streams its body into the
//    file's partial file (FileInstaller::PartPath, named after the content's
//    md5); a partial file left by an earlier try is continued with a range
//    request, and a complete one is installed without fetching again.
//  - installing (FileInstaller, the one place a received file is verified
//    and installed): size and MD5 checked, installed and made durable in
//    groups on a worker, then recorded, a group per preferences commit.
//  - the per-frame Step only collects: it writes "begin download" for each
//    transfer the worker started (in start order), steps the transfers in
//    flight from the last to the first (stall time-out, size bound), writes
//    "Finish downloading file : " for each one received and hands it to the
//    installer, and takes the installer's outcomes into DownLoadedList.
//
// A pass runs while `isDownloading` is set. A failed transfer, one whose
// progress hasn't moved for more than Time_OUT seconds, one that passes the
// map's size, or a file that fails its check is re-queued at the end of
// needDownloadList and sets hasError; from then on no new transfer starts,
// and the pass ends once the running ones and the installs have ended. The
// owner decides when to run the next one.
//
// Only names of the server map are fetched: a name it doesn't list has no
// size or md5 to check, so it is dropped from needDownloadList with one error
// line, as is a name that is not a safe relative path (SafePath). A transfer
// that can't be created (no content server address set) is a failed transfer,
// so the pass ends instead of looping silently.
//
// The record: received files go to an append-only preferences list under
// `recordKey` (each entry costs the same however many came before); the
// stored text form (entries "name,md5" joined by "|", as older builds wrote
// it) is read too (LoadRecords), and the list is folded into it when a pass
// ends, one write per pass, committed with the next save.
//
// Room: before the first transfer of a pass the free space of the persistent
// folder is checked against the bytes still to fetch plus kSpaceMargin; too
// little ends the pass at once with `storageFull` and one error line, and so
// does a write that fails for lack of room, so the owner can say so
// (kStorageFullText) rather than blame the network.
//
// Each pass begins by removing the atomic writer's temporary files
// (".<name>.<8 hex digits>.tmp") left by a killed process; partial files are
// kept for the resume.
//
// Pausing: while `paused` is set the step does nothing and no new transfer
// starts, and the owner's wait for the end of the pass (Running) keeps
// waiting. Unpausing restarts the stall clocks of the transfers in flight.
//
// Patches: a name that `patches` plans (PatchPlan, set by the owner before
// the pass) is fetched as its patch into a partial file of its own, and the
// installer rebuilds the file from the installed copy on its worker; the
// sizes summed, shown and bounded are the patch's. A patch that fails to
// arrive, to apply or to make the server map's md5 drops the plan for that
// name with one log line and the whole file is queued in its place, in the
// same pass. A partial file of the whole content, when there is one, wins
// over the patch.
//
// Ownership: the pass owns its transfers and aborts the ones it drops. Main
// thread only (the workers are its own).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/web/WebQueue.h"
#include "src/assets/ResMap.h"
#include "src/assets/ResourceWebRequester.h"
#include "src/update/FileInstaller.h"
#include "src/update/PatchApply.h"

class DownloadPass {
 public:
  // What the player is told when the files can't be stored for lack of room.
  static constexpr const char* kStorageFullText = "存储空间不足，请清理后重试！";
  // Room kept free beyond the bytes still to fetch.
  static constexpr uint64_t kSpaceMargin = 1024 * 1024;

  DownloadPass(std::string recordKey, int maxInFlight);
  ~DownloadPass();
  DownloadPass(const DownloadPass&) = delete;
  DownloadPass& operator=(const DownloadPass&) = delete;

  // Step 1 of a pass: drops any transfer still listed, removes stale
  // temporary files, sets isDownloading (left clear while paused: resuming
  // sets it), clears hasError and storageFull.
  void Begin();
  // Aborts every transfer and ends the pass; files already handed to the
  // installer are still installed and recorded.
  void Stop();
  // True while the pass runs or is paused: what the owner's routine waits on.
  bool Running() const { return isDownloading || paused; }
  // Pausing sets `paused` and clears isDownloading; unpausing a paused pass
  // clears `paused`, sets isDownloading and restarts the stall clocks.
  // Unpausing a pass that isn't paused does nothing.
  void SetPaused(bool pause);

  // One frame of the pass; nothing happens while it isn't running or is
  // paused. `hostMap` is the server map, `serverResVersion` names the server
  // folder ("v" + version + "/").
  void Step(const ResMap& hostMap, const std::string& serverResVersion);

  // Kilobytes received: whole files in DownLoadedList and in the installer,
  // plus the received part of each transfer in flight, each by its
  // server-map size.
  int32_t DoneKilobytes(const ResMap& hostMap) const;
  // 1 once nothing is queued or in flight, else DoneKilobytes /
  // downloadSize, or 0 with a downloadSize of 0 (a list below one kilobyte).
  float Fraction(const ResMap& hostMap) const;
  // Walks needDownloadList from its last entry to its first, drops empty
  // names, adds every server-map size (bytes) to downloadSize, then divides
  // downloadSize by 1024 (whole kilobytes).
  void SumDownloadSize(const ResMap& hostMap);

  // The record as one text: the stored form under recordKey followed by the
  // entries of the list. Sets pref_str to it.
  std::string LoadRecords();
  // Empties the record, both forms (not saved).
  void ClearRecords();
  // Reads a record text ("name,md5" entries joined by "|") into `into`. Empty
  // parts and parts with fewer than two fields are skipped; a name met again
  // takes the later md5, as the later entry is the more recent download.
  static void ParseRecords(const std::string& text, std::map<std::string, std::string>& into);
  // Done with a response and no error.
  static bool Succeeded(const ResourceWebRequester& requester);
  // True for a text of 32 hexadecimal digits.
  static bool IsMd5Text(const std::string& text);
  // A file name of GameUtility's atomic writer's temporaries: "." + (up to
  // 64 characters of) the target's name + "." + 8 hexadecimal digits + ".tmp".
  static bool IsWriterTemporary(const std::string& fileName);
  // Removes every partial file below the persistent bundle folder (after a
  // finished update none is wanted).
  static void RemovePartFiles();
  // Bytes free for this process on the file system holding `path` (or its
  // nearest existing parent); none when it can't be told.
  static std::optional<uint64_t> FreeBytes(const std::string& path);
  // The free-space query the pass uses; FreeBytes unless a test stands in a
  // full disk.
  using SpaceProbe = std::optional<uint64_t> (*)(const std::string& path);
  static SpaceProbe spaceProbe;

  const std::string& recordKey() const { return recordKey_; }
  // Groups the installer has made durable so far.
  uint64_t installGroups() const { return installer_ ? installer_->groups() : 0; }

  std::vector<std::string> needDownloadList;
  std::vector<std::string> DownLoadedList;
  std::vector<std::shared_ptr<ResourceWebRequester>> downloadingRequest;
  bool isDownloading = false;
  bool hasError = false;
  bool paused = false;
  // Set when the files could not be stored for lack of room; cleared by Begin.
  bool storageFull = false;
  // Kilobytes of the whole list.
  int32_t downloadSize = 0;
  // The record's text as last read or written.
  std::string pref_str;
  // Seconds without progress after which a transfer counts as failed.
  float Time_OUT = 20;
  // The files of needDownloadList that come as patches.
  PatchPlan patches;
  int MAX_DOWNLOAD_NUM;

 private:
  // The first step of a pass: the room check, the names checked, the queue.
  bool StartPass(const ResMap& hostMap, const std::string& serverResVersion);
  // Keeps the queue supplied with the next names (a bounded look-ahead, so
  // a long list costs no long frame).
  void FeedQueue(const ResMap& hostMap);
  void CollectStarted();
  void CollectInstalled(const ResMap& hostMap);
  void Received(size_t index, const ResMap& hostMap);
  void Install(const std::string& name, const DownloadItem& item, std::string receivedMd5 = {});
  void NoteStorageFull(const std::string& line);
  void Fail(size_t index);
  // Queues `name` again as a whole file after its patch failed for `why`.
  void FetchWhole(const std::string& name, const std::string& why);
  // Bytes fetched for `name`: its patch's when planned, else the map's.
  int64_t FetchSize(const ResMap& hostMap, const std::string& name) const;
  void Drop(size_t index);
  void EndPass();
  void StopQueue();
  void RemoveStaleTemporaries() const;

  std::string recordKey_;
  std::string folderUrl_;
  const ResMap* hostMap_ = nullptr;  // of the current step
  std::shared_ptr<engine::WebQueue> queue_;
  // Names of needDownloadList[0, unqueued_) have no transfer yet; those of
  // [unqueued_, unstarted_) are in the queue, not started; failures are
  // appended after them.
  size_t unqueued_ = 0;
  size_t unstarted_ = 0;
  // Transfers in the queue by their web request, in the queue's order.
  std::unordered_map<const engine::WebRequest*, std::shared_ptr<ResourceWebRequester>> queued_;
  std::unique_ptr<FileInstaller> installer_;
  // Names handed to the installer and not yet back.
  std::unordered_map<std::string, int64_t> installing_;
  // Bytes received by each transfer when it last made progress.
  std::unordered_map<const ResourceWebRequester*, uint64_t> receivedBytes_;
  // DoneKilobytes of DownLoadedList[0, doneCounted_).
  mutable const ResMap* doneMap_ = nullptr;
  mutable size_t doneCounted_ = 0;
  mutable int64_t doneKilobytes_ = 0;
  mutable std::string doneFirst_, doneLast_;
  // DownLoadedList's length and the installer's groups when the pass started.
  size_t passStartCount_ = 0;
  uint64_t passStartGroups_ = 0;
  // Entries appended to the list since the last fold.
  bool listDirty_ = false;
};
