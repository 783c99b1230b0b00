/*
 * Fetches the listed resource files in one pass, with a bounded number of transfers at once, and
 * hands each complete body to an installer that reports back later. Begin arms a pass and Step,
 * called repeatedly, drives it: the first Step builds the queue, later ones collect started
 * transfers, finished bodies and install outcomes, then feed more names. A name moves from
 * needDownloadList to downloadingRequest, installing_ and finally DownLoadedList; a failure puts
 * it back on needDownloadList for the next pass. The list is consumed from its end, and unqueued_
 * and unstarted_ mark how far queueing and starting have come, so code that inserts or erases
 * below those marks must move them too.
 */
#include "src/update/DownloadPass.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/StringUtil.h"
#include "engine/log/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/web/WebRequest.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/SafePath.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "src/platform/GameUtility.h"

namespace fs = std::filesystem;

namespace {

// Names handed to the web queue ahead of the transfers running: enough that
// the worker never runs dry between two frames, few enough that feeding them
// costs no long frame.
constexpr size_t kQueueAhead = 256;
// Names fed in one step at most, so the first frames of a long list stay short.
constexpr size_t kFeedPerStep = 96;

// ENOSPC is a full disk, EDQUOT a used-up quota; for the player both mean that space must be
// freed, so both lead to the storage flag.
bool PassIsNoRoom(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace

// Replaceable measure of free space; when it is null or returns no value, StartPass skips its room
// check and goes on.
DownloadPass::SpaceProbe DownloadPass::spaceProbe = &DownloadPass::FreeBytes;

// The key names both the stored record text and the record list in the preferences, and it is
// passed on to the installer.
DownloadPass::DownloadPass(std::string recordKey, int maxInFlight)
    : MAX_DOWNLOAD_NUM(maxInFlight), recordKey_(std::move(recordKey)) {}

// Transfers go first, then the queue, and the installer last.
DownloadPass::~DownloadPass() {
  for (size_t i = downloadingRequest.size(); i-- > 0;) Drop(i);
  StopQueue();
  installer_.reset();  // the group in hand finishes; the rest stays unrecorded
}

// Clears what an earlier pass left and arms the next one; the queue itself is built by the first
// Step. While paused the pass stays unarmed, and SetPaused(false) arms it.
void DownloadPass::Begin() {
  for (size_t i = downloadingRequest.size(); i-- > 0;) Drop(i);
  StopQueue();
  RemoveStaleTemporaries();
  isDownloading = !paused;
  hasError = false;
  storageFull = false;
}

// Ends the transfers without recording a failure. Drop doesn't put names back, so those that had
// started are no longer in needDownloadList afterwards, while queued ones still are.
void DownloadPass::Stop() {
  for (size_t i = downloadingRequest.size(); i-- > 0;) Drop(i);
  StopQueue();
  isDownloading = false;
}

void DownloadPass::SetPaused(bool pause) {
  if (pause) {
    paused = true;
    isDownloading = false;
    if (queue_) queue_->Hold(true);
    return;
  }
  // Without this return, a call that ends no pause would set isDownloading again on a pass that
  // has already ended.
  if (!paused) return;
  paused = false;
  isDownloading = true;
  const float now = engine::Time::realtimeSinceStartup();
  // Step doesn't run during a pause, so the stall clocks stand at their old times. Restarting them
  // keeps the paused time from counting as a stall.
  for (const auto& requester : downloadingRequest) requester->timeout = now;
  if (queue_) queue_->Hold(false);
}

void DownloadPass::StopQueue() {
  // Queued transfers were never sent: dropping them is enough.
  queue_.reset();
  queued_.clear();
  // The names still queued are in needDownloadList, since CollectStarted erases a name only once
  // its transfer starts. The next StartPass therefore counts them again from the whole list.
  unqueued_ = unstarted_ = 0;
}

// One turn of the pass. Installs are collected before feeding, so a file whose patch failed can be
// queued again in the same turn, and a failed install stops the feeding at once.
void DownloadPass::Step(const ResMap& hostMap, const std::string& serverResVersion) {
  if (!isDownloading || paused) return;
  // Kept for Install and Fail, which get no map of their own; the caller's map must outlive the
  // pass.
  hostMap_ = &hostMap;
  // A missing queue means the pass has not started yet. StartPass returns false when no name is
  // left to fetch or the room is too small.
  if (!queue_ && !StartPass(hostMap, serverResVersion)) {
    if (downloadingRequest.empty() && installing_.empty()) EndPass();
    return;
  }
  const float now = engine::Time::realtimeSinceStartup();

  CollectStarted();
  // Backwards, because Received and Fail erase the entry at i; the entries still to visit keep
  // their indexes.
  for (size_t i = downloadingRequest.size(); i-- > 0;) {
    if (i >= downloadingRequest.size()) continue;
    ResourceWebRequester& requester = *downloadingRequest[i];
    requester.Update();
    if (requester.IsDone()) {
      if (requester.www && requester.www->passedMaxBytes()) {
        const DownloadItem* big = hostMap.Find(requester.assetbundleName);
        Logger::LogError("Download of {0} passed its size of {1} bytes: {2}",
                         SafePath::Printable(requester.assetbundleName), big ? big->size : 0, requester.url);
      }
      if (Succeeded(requester))
        Received(i, hostMap);
      else
        Fail(i);
      continue;
    }
    const float progress = requester.Progress();
    const uint64_t received = requester.www ? requester.www->downloadedBytes() : 0;
    // Past the map's size the body can only be wrong (the worker stops it
    // too; this catches it between two of its reads).
    const DownloadItem* item = hostMap.Find(requester.assetbundleName);
    const int64_t bound = FetchSize(hostMap, requester.assetbundleName);
    if (item && received > static_cast<uint64_t>(bound)) {
      Logger::LogError("Download of {0} passed its size of {1} bytes: {2}",
                       SafePath::Printable(requester.assetbundleName), bound, requester.url);
      Fail(i);
      continue;
    }
    uint64_t& lastReceived = receivedBytes_[&requester];
    // A higher fraction or more bytes counts as movement and restarts the stall clock. The maximum
    // keeps dprogress from falling when only the byte count rose.
    if (progress > requester.dprogress || received > lastReceived) {
      requester.dprogress = std::max(requester.dprogress, progress);
      lastReceived = received;
      requester.timeout = now;
    }
    if (now - requester.timeout > Time_OUT) {
      engine::Debug::LogFormat("Download stalled for more than {0}s: {1}", Time_OUT, requester.url);
      Fail(i);
    }
  }
  CollectInstalled(hostMap);
  if (!hasError) FeedQueue(hostMap);
  CollectStarted();  // what the feed started at once, logged in this frame

  // A transfer the queue has in flight may not have been collected yet, so an empty
  // downloadingRequest alone doesn't prove that the pass is over.
  const bool queueIdle = !queue_ || queue_->inFlight() == 0;
  // After an error the running transfers and installs are still awaited, but names not yet started
  // stay listed for the next pass. Without an error the pass ends only when unstarted_ is 0 as
  // well.
  if (downloadingRequest.empty() && installing_.empty() && queueIdle && (hasError || unstarted_ == 0)) EndPass();
}

// Filters the list, checks the room and creates the queue. Refused names are dropped without
// setting hasError, so they don't cause a retry; too little room does set it.
bool DownloadPass::StartPass(const ResMap& hostMap, const std::string& serverResVersion) {
  folderUrl_ = Setting::SERVER_RESOURCE_ADDR() + "v" + serverResVersion + "/";
  // Names that could never be fetched are dropped now, each with its line.
  std::vector<std::string> wanted;
  wanted.reserve(needDownloadList.size());
  uint64_t needed = 0;
  for (size_t i = 0; i < needDownloadList.size(); ++i) {
    std::string& name = needDownloadList[i];
    if (!SafePath::IsSafeRelativePath(name)) {
      Logger::LogError("Unsafe resource file name refused: {0}", SafePath::Printable(name));
      continue;
    }
    const DownloadItem* item = hostMap.Find(name);
    if (!item) {
      Logger::LogError("Resource file {0} is not in the server map: it can't be checked and is not fetched",
                       SafePath::Printable(name));
      continue;
    }
    // Room for the patch and the file it makes.
    needed += static_cast<uint64_t>(std::max<int32_t>(0, item->size));
    // For example, a file of 1,000 bytes with a patch of 200 counts as 1,200, because the patch
    // and the rebuilt file are on the disk together.
    if (patches.Find(name)) needed += static_cast<uint64_t>(patches.FetchSize(name, hostMap));
    wanted.push_back(std::move(name));
  }
  needDownloadList = std::move(wanted);
  if (needDownloadList.empty()) return false;

  const std::string root = AssetBundleUtility::GetPersistentDataPath();
  const std::optional<uint64_t> free = spaceProbe && !root.empty() ? spaceProbe(root) : std::nullopt;
  // Compared before any request is made, so a hopeless pass fails with its whole list intact.
  if (free && *free < needed + kSpaceMargin) {
    NoteStorageFull(engine::Format("Not enough storage for the update: {0} bytes free in {1}, {2} bytes needed",
                                   *free, root, needed + kSpaceMargin));
    hasError = true;
    return false;
  }

  // Created once and kept across passes; the two start values below let EndPass log the share of
  // this pass alone.
  if (!installer_) installer_ = std::make_unique<FileInstaller>(recordKey_);
  passStartCount_ = DownLoadedList.size();
  passStartGroups_ = installer_->groups();
  queue_ = engine::WebQueue::Create(std::max(1, MAX_DOWNLOAD_NUM));
  if (paused) queue_->Hold(true);
  // Both marks start at the end of the list. Names below unqueued_ wait here, those from unqueued_
  // up to unstarted_ are in the queue, and names from unstarted_ on have failed and wait for the
  // next pass.
  unqueued_ = unstarted_ = needDownloadList.size();
  return true;
}

// Takes names from the end of the list and either queues a transfer or, when the bytes are already
// on disk, goes straight to the install. With 1,000 names and none started, successive steps feed
// 96, 96 and 64, which reaches the limit of 256 ahead.
void DownloadPass::FeedQueue(const ResMap& hostMap) {
  if (!queue_) return;
  for (size_t fed = 0; fed < kFeedPerStep && unqueued_ > 0 && unstarted_ - unqueued_ < kQueueAhead && !hasError;
       ++fed) {
    const size_t index = unqueued_ - 1;
    // A copy, since the erasures below destroy the list entry while the name is still needed.
    const std::string name = needDownloadList[index];
    const DownloadItem* item = hostMap.Find(name);
    if (!item) {  // the map changed under the pass
      // Queued names above this index slide down by one, so both marks must drop with them.
      needDownloadList.erase(needDownloadList.begin() + static_cast<std::ptrdiff_t>(index));
      --unqueued_;
      --unstarted_;
      continue;
    }
    bool ok = true;
    std::shared_ptr<ResourceWebRequester> requester;
    AssetBundles::AssetBundleManager* bundles = AssetBundles::AssetBundleManager::Instance();
    const std::string target = AssetBundleUtility::GetPersistentDataPath(name);
    const std::string part = target.empty() ? std::string() : FileInstaller::PartPath(target, item->md5);
    struct stat st {};
    // -1 stands for no regular file, which keeps it apart from an empty one: a file of size 0 in
    // the map is complete with 0 bytes on disk.
    const int64_t have = !part.empty() && ::stat(part.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    if (have >= 0 && have == item->size) {
      // Arrived whole in an earlier try and not installed: only the install is left.
      needDownloadList.erase(needDownloadList.begin() + static_cast<std::ptrdiff_t>(index));
      --unqueued_;
      --unstarted_;
      Install(name, *item);
      continue;
    }
    // More bytes than the map allows can't be the beginning of the right content. The old value of
    // have stays, so no patch is chosen and the transfer below starts from nothing.
    if (have > item->size) {
      std::error_code ec;
      fs::remove(part, ec);
    }
    // A partial file of the whole content goes on as it was; else a planned
    // patch is fetched into a partial file of its own.
    const PatchItem* patch = have > 0 ? nullptr : patches.Find(name);
    std::string fetchPart = part;
    int64_t fetchSize = item->size;
    int64_t fetchHave = have;
    if (patch) {
      fetchPart = FileInstaller::PartPath(target + ".patch", item->md5);
      fetchSize = patch->patchSize;
      fetchHave = !fetchPart.empty() && ::stat(fetchPart.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
      // The patch arrived whole in an earlier try; Install finds it under the same partial path
      // and applies it.
      if (fetchHave == fetchSize) {
        needDownloadList.erase(needDownloadList.begin() + static_cast<std::ptrdiff_t>(index));
        --unqueued_;
        --unstarted_;
        Install(name, *item);
        continue;
      }
      if (fetchHave > fetchSize) {
        std::error_code ec;
        fs::remove(fetchPart, ec);
      }
    }
    requester = bundles->NewDownloadAssetBundleAsync(patch ? patch->patchFile : name, folderUrl_);
    if (requester) requester->assetbundleName = name;  // the pass knows a transfer by its file's name
    ok = requester != nullptr && !part.empty();
    // An empty part path leaves nowhere to write, so it ends the feeding just as a missing
    // requester does.
    if (!ok) {
      // No server address (it logged why): the name waits for the next pass.
      hasError = true;
      break;
    }
    std::error_code ec;
    fs::create_directories(fs::path(part).parent_path(), ec);
    requester->www = engine::WebRequest::Get(requester->url);
    // Continues a partial file only when it is neither empty nor complete: 300 of 1,000 bytes go
    // on, while 0, -1 or 1,200 begin anew.
    requester->www->SetOutputFile(fetchPart, fetchHave > 0 && fetchHave < fetchSize);
    requester->www->SetComputeMd5(!patch);  // a patch's digest says nothing of the file it makes
    // A size of 500 gives a bound of 500; a size of 0 gives 1, so the bound handed over is never
    // 0.
    requester->www->SetMaxBytes(static_cast<uint64_t>(std::max<int64_t>(0, fetchSize)) + (fetchSize <= 0 ? 1 : 0));
    requester->dprogress = 0;
    // Keyed by the request's address, because the queue hands back requests and CollectStarted has
    // to find the requester that belongs to each.
    queued_[requester->www.get()] = requester;
    --unqueued_;
    queue_->Push(requester->www);
  }
}

// Moves requests that the queue has started into downloadingRequest and takes their names off the
// list. Until this runs, such a name still counts as unstarted.
void DownloadPass::CollectStarted() {
  if (!queue_) return;
  const float now = engine::Time::realtimeSinceStartup();
  for (const std::shared_ptr<engine::WebRequest>& www : queue_->TakeStarted()) {
    auto it = queued_.find(www.get());
    if (it == queued_.end()) continue;
    std::shared_ptr<ResourceWebRequester> requester = std::move(it->second);
    queued_.erase(it);
    // The queue starts names in the order they were taken from the end of the list.
    if (unstarted_ > 0 && unstarted_ <= needDownloadList.size() &&
        needDownloadList[unstarted_ - 1] == requester->assetbundleName) {
      // The usual case: the first name pushed sat highest below unstarted_, so the started one is
      // found there without a search.
      needDownloadList.erase(needDownloadList.begin() + static_cast<std::ptrdiff_t>(unstarted_ - 1));
      --unstarted_;
      // unqueued_ must not pass unstarted_: FeedQueue subtracts the two as unsigned numbers, and a
      // negative difference would wrap to a huge one and stop the feeding.
      unqueued_ = std::min(unqueued_, unstarted_);
    } else {
      auto name = std::find(needDownloadList.begin(), needDownloadList.end(), requester->assetbundleName);
      if (name != needDownloadList.end()) needDownloadList.erase(name);
    }
    // The stall clock starts here and not when the name was queued, or a long wait in the queue
    // would count as a stall.
    requester->timeout = now;
    downloadingRequest.push_back(requester);
    engine::Debug::LogFormat("begin download{0}", requester->assetbundleName);
  }
}

// Install comes before Drop, so the file is entered in installing_ before it leaves
// downloadingRequest and its size stays in the progress sum.
void DownloadPass::Received(size_t index, const ResMap& hostMap) {
  std::shared_ptr<ResourceWebRequester> requester = downloadingRequest[index];
  engine::Debug::LogFormat("Finish downloading file : {0}\n from url : {1}", requester->assetbundleName,
                           requester->url);
  const DownloadItem* item = hostMap.Find(requester->assetbundleName);
  if (!item) {
    Logger::LogError("Downloaded file {0} is not in the server map: not installed",
                     SafePath::Printable(requester->assetbundleName));
    Fail(index);
    return;
  }
  Install(requester->assetbundleName, *item, requester->www ? requester->www->bodyMd5() : std::string());
  Drop(index);
}

// Hands the file to the installer and returns; the outcome comes back through CollectInstalled.
// receivedMd5 is the digest taken during the transfer, and it is not given for bytes found on
// disk.
void DownloadPass::Install(const std::string& name, const DownloadItem& item, std::string receivedMd5) {
  const std::string target = AssetBundleUtility::GetPersistentDataPath(name);
  installing_[name] = FetchSize(*hostMap_, name);
  FileInstaller::Job job{name,   item.md5, item.size, FileInstaller::PartPath(target, item.md5), target,
                         std::move(receivedMd5), {}, {}, {}};
  std::error_code ec;
  // The patch is used only when no partial file of the whole content exists, matching the choice
  // FeedQueue made.
  if (const PatchItem* patch = patches.Find(name); patch && !fs::exists(job.partPath, ec)) {
    job.patchPath = FileInstaller::PartPath(target + ".patch", item.md5);
    job.basePath = PatchApply::InstalledPath(name);
    job.patch = *patch;
    job.receivedMd5.clear();  // the rebuilt file is read to be checked
  }
  installer_->Add(std::move(job));
}

int64_t DownloadPass::FetchSize(const ResMap& hostMap, const std::string& name) const {
  return patches.FetchSize(name, hostMap);
}

// Falls back from a patch to the whole file. Dropping the patch first makes the next FeedQueue
// plan a full fetch, and thus a second failure of this name an ordinary one.
void DownloadPass::FetchWhole(const std::string& name, const std::string& why) {
  engine::Debug::LogFormat("Patch of {0} not used ({1}): fetching the whole file", SafePath::Printable(name), why);
  patches.Drop(name);
  // Next in line, in this pass.
  const size_t at = std::min(unqueued_, needDownloadList.size());
  // Inserted at unqueued_, the name becomes the next one FeedQueue takes; queued names move up by
  // one, which the two increments account for.
  needDownloadList.insert(needDownloadList.begin() + static_cast<std::ptrdiff_t>(at), name);
  ++unqueued_;
  ++unstarted_;
  // The failed patch request halted the queue; no other failure did, or
  // hasError would be set and the pass winding down.
  if (queue_ && !hasError) queue_->Resume();
}

void DownloadPass::CollectInstalled(const ResMap& hostMap) {
  if (!installer_) return;
  for (FileInstaller::Outcome& outcome : installer_->TakeOutcomes()) {
    installing_.erase(outcome.name);
    // Needs a live queue to fetch the whole file in this pass; without one, the outcome is handled
    // below as a plain failure.
    if (outcome.patchFailed && queue_) {
      FetchWhole(outcome.name, outcome.patchError);
      continue;
    }
    if (outcome.installed) {
      // The bar separates entries in the record text, so a name or digest containing one would
      // split into false entries; such a file is installed but not recorded in this text.
      if (outcome.name.find('|') == std::string::npos && outcome.md5.find('|') == std::string::npos) {
        if (!pref_str.empty()) pref_str += "|";
        pref_str += outcome.name + "," + outcome.md5;
        listDirty_ = true;
      }
      // The name is moved away here, so the record text above has to be built first.
      DownLoadedList.push_back(std::move(outcome.name));
      continue;
    }
    if (outcome.storageFull) {
      const std::string root = AssetBundleUtility::GetPersistentDataPath();
      NoteStorageFull(engine::Format("Storage is full: {0} could not be installed in {1}",
                                     SafePath::Printable(outcome.name), root));
    }
    hasError = true;
    if (queue_) queue_->Halt();
    // Appended at or above unstarted_, the name lies outside the range this pass still works on
    // and waits for the next one.
    needDownloadList.push_back(std::move(outcome.name));
  }
  (void)hostMap;
}

// Logs the first shortage of a pass only; Begin clears the flag. A full disk would otherwise give
// one line per failing file.
void DownloadPass::NoteStorageFull(const std::string& line) {
  if (!storageFull) Logger::LogError(line);
  storageFull = true;
}

// Ends a transfer that failed, stalled or grew too long. With a patch planned for the name, the
// pass goes on with the whole file; otherwise it is marked failed and the queue halted, while
// transfers already running may finish.
void DownloadPass::Fail(size_t index) {
  ResourceWebRequester& failed = *downloadingRequest[index];
  if (patches.Find(failed.assetbundleName) && queue_) {
    // A missing or broken patch costs the whole file, not a retry prompt.
    const std::string name = failed.assetbundleName;
    const std::string why = failed.www && !failed.www->error().empty() ? failed.www->error() : "the transfer failed";
    // Only a finished request's file is removed, since an unfinished one may still be writing to
    // it.
    if (failed.www && failed.www->isDone()) {
      const DownloadItem* item = hostMap_ ? hostMap_->Find(name) : nullptr;
      const std::string target = AssetBundleUtility::GetPersistentDataPath(name);
      std::error_code ec;
      if (item && !target.empty()) fs::remove(FileInstaller::PartPath(target + ".patch", item->md5), ec);
    }
    Drop(index);
    FetchWhole(name, why);
    return;
  }
  hasError = true;
  if (queue_) queue_->Halt();
  ResourceWebRequester& requester = *downloadingRequest[index];
  // The error details are read only from a finished request; a stalled one is still running and
  // gets aborted in Drop.
  if (requester.www && requester.www->isDone()) {
    if (PassIsNoRoom(requester.www->fileError()))
      NoteStorageFull(engine::Format("Storage is full: {0}", requester.www->error()));
    // The partial file doesn't fit what the server has: start again from nothing.
    if (requester.www->responseCode() == 416 || requester.www->error().rfind("Unexpected range answer", 0) == 0) {
      const DownloadItem* item = hostMap_ ? hostMap_->Find(requester.assetbundleName) : nullptr;
      const std::string target = AssetBundleUtility::GetPersistentDataPath(requester.assetbundleName);
      std::error_code ec;
      if (item && !target.empty()) fs::remove(FileInstaller::PartPath(target, item->md5), ec);
    }
  }
  // The name is copied to the list before Drop, which may release the requester that owns it.
  needDownloadList.push_back(requester.assetbundleName);
  Drop(index);
}

// Only ends the transfer; putting the name back is left to the caller. The local pointer keeps the
// requester alive after its list entry is gone.
void DownloadPass::Drop(size_t index) {
  std::shared_ptr<ResourceWebRequester> requester = downloadingRequest[index];
  downloadingRequest.erase(downloadingRequest.begin() + static_cast<std::ptrdiff_t>(index));
  // Keyed by address: a later requester placed at the same address would otherwise inherit the old
  // byte count.
  receivedBytes_.erase(requester.get());
  // A transfer given up on must not go on holding a connection.
  if (requester->www && !requester->www->isDone()) requester->www->Abort();
  requester->Dispose();
}

// Closes the pass. With queue_ gone and isDownloading false, Step does nothing until the pass is
// armed again.
void DownloadPass::EndPass() {
  isDownloading = false;
  StopQueue();
  if (installer_ && DownLoadedList.size() > passStartCount_)
    engine::Debug::LogFormat("Download pass installed {0} files in {1} durable groups",
                             DownLoadedList.size() - passStartCount_, installer_->groups() - passStartGroups_);
  // Nothing was installed since the last write, so the stored text is already current.
  if (!listDirty_) return;
  // The received files of the pass join the stored text form in one write,
  // so an older build resuming this installation finds them too. Not saved
  // here (a sync would stall this frame): the next save commits both halves
  // at once, and until then the list, which the check reads too, holds them.
  listDirty_ = false;
  engine::PlayerPrefs::SetString(recordKey_, pref_str);
  // Deleted only after the text has taken over the entries, so that they aren't read twice.
  engine::PlayerPrefs::DeleteList(recordKey_);
}

// Joins both stored halves into one text of the form "name,md5|name,md5". It also becomes
// pref_str, so files installed later are added to the old records instead of replacing them.
std::string DownloadPass::LoadRecords() {
  std::string text = engine::PlayerPrefs::GetString(recordKey_, "");
  for (const std::string& entry : engine::PlayerPrefs::GetList(recordKey_)) {
    if (!text.empty()) text += "|";
    text += entry;
  }
  pref_str = text;
  return text;
}

void DownloadPass::ClearRecords() {
  // The copy in memory must go too, or the next EndPass would write the old entries back.
  pref_str.clear();
  listDirty_ = false;
  engine::PlayerPrefs::SetString(recordKey_, "");
  engine::PlayerPrefs::DeleteList(recordKey_);
}

// Sums finished files, files being installed and the fetched share of running ones. Each size is
// divided by 1024 on its own, so a file of 1,000 bytes adds 0 and one of 1,536 adds 1.
int32_t DownloadPass::DoneKilobytes(const ResMap& hostMap) const {
  // Files in DownLoadedList are summed once each: the list only grows during a pass.
  // (The list set anew from outside is noticed by its ends.)
  if (doneMap_ != &hostMap || doneCounted_ > DownLoadedList.size() ||
      (doneCounted_ > 0 && (DownLoadedList[doneCounted_ - 1] != doneLast_ || DownLoadedList.front() != doneFirst_))) {
    doneMap_ = &hostMap;
    doneCounted_ = 0;
    doneKilobytes_ = 0;
  }
  // Continues from the last counted entry, so a call made every frame doesn't walk the whole list
  // again.
  for (; doneCounted_ < DownLoadedList.size(); ++doneCounted_)
    doneKilobytes_ += FetchSize(hostMap, DownLoadedList[doneCounted_]) / 1024;
  if (doneCounted_ > 0) {
    doneFirst_ = DownLoadedList.front();
    doneLast_ = DownLoadedList[doneCounted_ - 1];
  }
  int64_t done = doneKilobytes_;
  for (const auto& [name, size] : installing_) done += size / 1024;
  for (const auto& requester : downloadingRequest) {
    const int64_t kilobytes = FetchSize(hostMap, requester->assetbundleName) / 1024;
    // Half of a file of 2,000 kilobytes adds 1,000.
    done += static_cast<int64_t>(requester->Progress() * static_cast<float>(kilobytes));
  }
  return static_cast<int32_t>(std::min<int64_t>(done, INT32_MAX));
}

// Returns 1 once no name is listed and no transfer runs, even if installs are still under way.
float DownloadPass::Fraction(const ResMap& hostMap) const {
  if (needDownloadList.empty() && downloadingRequest.empty()) return 1.0f;
  // Guards the division: files that together stay below 1,024 bytes give a size of 0 kilobytes.
  if (downloadSize == 0) return 0.0f;
  // A patch that fell back to its whole file fetches more than was planned.
  return std::min(1.0f, static_cast<float>(DoneKilobytes(hostMap)) / static_cast<float>(downloadSize));
}

// Adds up bytes and divides once at the end, so two files of 1,000 bytes make 1 kilobyte rather
// than 0. Empty names are removed and the order of the others, which decides the fetch order, is
// kept.
void DownloadPass::SumDownloadSize(const ResMap& hostMap) {
  int64_t total = downloadSize;
  std::vector<std::string> kept;
  kept.reserve(needDownloadList.size());
  for (size_t i = needDownloadList.size(); i-- > 0;) total += FetchSize(hostMap, needDownloadList[i]);
  for (std::string& name : needDownloadList)
    if (!name.empty()) kept.push_back(std::move(name));
  needDownloadList = std::move(kept);
  downloadSize = static_cast<int32_t>(std::clamp<int64_t>(total / 1024, 0, INT32_MAX));
}

// Entries with fewer than two fields are skipped, and a later entry for the same name wins:
// "a,1|b,2|a,3" gives a=3 and b=2.
void DownloadPass::ParseRecords(const std::string& text, std::map<std::string, std::string>& into) {
  for (std::string_view part : engine::SplitString(text, "|")) {
    std::vector<std::string_view> fields = engine::SplitString(part, ",");
    if (fields.size() < 2) continue;
    into[std::string(fields[0])] = std::string(fields[1]);
  }
}

// Needs a request as well as an empty error text, since a requester without one has received
// nothing.
bool DownloadPass::Succeeded(const ResourceWebRequester& requester) {
  return requester.IsDone() && requester.www && requester.error().empty();
}

bool DownloadPass::IsMd5Text(const std::string& text) { return DownloadItem::IsMd5Text(text); }

bool DownloadPass::IsWriterTemporary(const std::string& fileName) {
  // "." + at least one character + "." + 8 hex digits + ".tmp"
  constexpr size_t kTail = 1 + 8 + 4;
  // The shortest match has 15 characters, such as ".a.0123abcd.tmp"; the part between the first
  // dot and the tail may have up to 64.
  if (fileName.size() < 2 + kTail || fileName.size() > 1 + 64 + kTail || fileName.front() != '.') return false;
  const std::string_view tail = std::string_view(fileName).substr(fileName.size() - kTail);
  if (tail.front() != '.' || tail.substr(9) != ".tmp") return false;
  return std::all_of(tail.begin() + 1, tail.begin() + 9, [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Measures the nearest existing folder at or above the path, because the target folder may not
// have been created yet: for /a/b/c with only /a present, /a is measured. Returns no value when
// nothing can be measured.
std::optional<uint64_t> DownloadPass::FreeBytes(const std::string& path) {
  fs::path at(path);
  std::error_code ec;
  while (!at.empty() && !fs::exists(at, ec)) {
    fs::path parent = at.parent_path();
    // A root is its own parent; without this check the climb would not end there.
    if (parent == at) break;
    at = std::move(parent);
  }
  struct statvfs st {};
  if (at.empty() || ::statvfs(at.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary processes, in units of f_frsize. Both are widened
  // before multiplying, so the product can't overflow 32 bits: 1,000 blocks of 4,096 bytes give
  // 4,096,000.
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

namespace {

// Every regular file below `root` (links not followed) whose name `match` accepts.
template <typename Match>
std::vector<fs::path> PassFilesBelow(const std::string& root, Match match) {
  // Paths are collected first and deleted by the callers afterwards, so the folder doesn't change
  // under the iterator. An error during the walk ends it with what was found so far.
  std::vector<fs::path> found;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return found;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so a file whose type can't be read is skipped without ending the loop.
    std::error_code typeError;
    if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
    if (match(it->path().filename().string())) found.push_back(it->path());
  }
  return found;
}

}  // namespace

void DownloadPass::RemoveStaleTemporaries() const {
  for (const fs::path& file : PassFilesBelow(AssetBundleUtility::GetPersistentDataPath(), &IsWriterTemporary))
    if (GameUtility::SafeDeleteFile(file.string()))
      engine::Debug::LogFormat("Removed the stale temporary file {0}", SafePath::Printable(file.string()));
}

// Deletes the partial files in the persistent folder, so a later pass has nothing to continue from
// and fetches those files from their first byte.
void DownloadPass::RemovePartFiles() {
  for (const fs::path& file : PassFilesBelow(AssetBundleUtility::GetPersistentDataPath(), &FileInstaller::IsPartFile))
    GameUtility::SafeDeleteFile(file.string());
}
