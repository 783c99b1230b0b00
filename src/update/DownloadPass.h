#pragma once
// DownloadPass: the transfer bookkeeping of one updater and its per-frame
// step, shared by the foreground updater (AssetbundleUpdater) and the
// background one (AssetbundleBackgroundUpdater). Each owns one pass object
// and calls Step from its own per-frame hook.
//
// A pass runs while `isDownloading` is set. One Step:
//  1. visits the transfers in flight from the last to the first: a finished
//     one is checked, written and recorded (below); a failed one, or one
//     whose progress hasn't moved for more than Time_OUT seconds, is
//     re-queued at the end of needDownloadList and sets hasError;
//  2. unless hasError is set, starts new transfers, taking names from the end
//     of needDownloadList, until MAX_DOWNLOAD_NUM are in flight;
//  3. clears isDownloading once no transfer is in flight.
// So after a failure no new transfer starts; the pass ends when the running
// ones have ended, and the owner decides when to run the next one.
//
// Only names of the server map are fetched: a name it doesn't list has no
// size or md5 to check, so it is dropped from needDownloadList with one error
// line, as is a name that is not a safe relative path (SafePath); a retry
// could never succeed for either. A transfer that can't be created (no content
// server address set) is a failed transfer, so the pass ends instead of
// looping silently.
//
// A transfer fails as soon as it has received more bytes than the server map
// gives for its file (an endless or oversized body is not read to its end).
// A received file is installed in this order, so that a process killed at any
// moment never leaves a recorded file missing or torn:
//  1. its size must equal the map's size, then its MD5 the map's md5
//     (case-insensitively; the server map's md5s are all 32 hexadecimal
//     digits, DownloadItem::ParseServerResMap);
//  2. it is written atomically (GameUtility: temporary file, flush, rename) to
//     its path in the persistent bundle folder;
//  3. only then is "name,md5" appended to the record preference (`recordKey`,
//     entries joined by "|") and the preferences saved.
// A mismatch or a failed write counts as a failed transfer. The bytes of a
// file that arrived whole and checked but could not be written are kept, so
// the next pass writes them without fetching the file again; when the file
// system has no room for them, `storageFull` tells the owner to say so
// (kStorageFullText) rather than blame the network. At most the transfers in
// flight at the failure are kept, as no new one starts after it.
//
// Each pass begins by removing the writer's temporary files (".<name>.<8 hex
// digits>.tmp") left in the persistent bundle folder by a process killed in
// the middle of a write. Writes run to their end on the main thread inside a
// step, so when a pass begins no temporary file is still being written.
//
// Pausing: while `paused` is set the step does nothing, and the owner's wait
// for the end of the pass (Running) keeps waiting, so a paused pass neither
// ends nor finishes. Unpausing restarts the stall clocks of the transfers in
// flight, so time spent paused never counts as a stall.
//
// Ownership: the pass owns the requesters in downloadingRequest and aborts
// the ones it drops. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/assets/ResMap.h"
#include "src/assets/ResourceWebRequester.h"

class DownloadPass {
 public:
  // What the player is told when the files can't be stored for lack of room.
  static constexpr const char* kStorageFullText = "存储空间不足，请清理后重试！";

  DownloadPass(std::string recordKey, int maxInFlight);

  // Step 1 of a pass: drops any transfer still listed, removes stale
  // temporary files, sets isDownloading (left clear while paused: resuming
  // sets it), clears hasError and storageFull.
  void Begin();
  // True while the pass runs or is paused: what the owner's routine waits on.
  bool Running() const { return isDownloading || paused; }
  // Pausing sets `paused` and clears isDownloading; unpausing a paused pass
  // clears `paused`, sets isDownloading and restarts the stall clocks.
  // Unpausing a pass that isn't paused does nothing, so it can't start
  // transfers that no routine waits for.
  void SetPaused(bool pause);

  // One frame of the pass; nothing happens while it isn't running or is
  // paused. `hostMap` is the server map, `serverResVersion` names the server
  // folder ("v" + version + "/").
  void Step(const ResMap& hostMap, const std::string& serverResVersion);

  // Kilobytes received: whole files in DownLoadedList plus the received part
  // of each transfer in flight, each by its server-map size.
  int32_t DoneKilobytes(const ResMap& hostMap) const;
  // 1 once nothing is queued or in flight (every listed file is in: the
  // per-file truncation to kilobytes would leave the sum short of the
  // total), else DoneKilobytes / downloadSize, or 0 with a downloadSize of 0
  // (a list below one kilobyte).
  float Fraction(const ResMap& hostMap) const;
  // Walks needDownloadList from its last entry to its first, drops empty
  // names, adds every server-map size (bytes) to downloadSize, then divides
  // downloadSize by 1024 (whole kilobytes).
  void SumDownloadSize(const ResMap& hostMap);

  // Reads a record text ("name,md5" entries joined by "|") into `into`. Empty
  // parts and parts with fewer than two fields are skipped; a name met again
  // takes the later md5, as the later entry is the more recent download.
  static void ParseRecords(const std::string& text, std::map<std::string, std::string>& into);
  // Done with a response and no error. A requester that never got a web
  // request is done too, with no error text, but received nothing.
  static bool Succeeded(const ResourceWebRequester& requester);
  // True for a text of 32 hexadecimal digits.
  static bool IsMd5Text(const std::string& text);
  // A file name of GameUtility's atomic writer's temporaries: "." + (up to
  // 64 characters of) the target's name + "." + 8 hexadecimal digits + ".tmp".
  static bool IsWriterTemporary(const std::string& fileName);
  // Bytes free for this process on the file system holding `path` (or its
  // nearest existing parent); none when it can't be told.
  static std::optional<uint64_t> FreeBytes(const std::string& path);
  // The free-space query the pass uses; FreeBytes unless a test stands in a
  // full disk.
  using SpaceProbe = std::optional<uint64_t> (*)(const std::string& path);
  static SpaceProbe spaceProbe;

  // The preference that records received files.
  const std::string& recordKey() const { return recordKey_; }

  std::vector<std::string> needDownloadList;
  std::vector<std::string> DownLoadedList;
  std::vector<std::shared_ptr<ResourceWebRequester>> downloadingRequest;
  bool isDownloading = false;
  bool hasError = false;
  bool paused = false;
  // Set when a file could not be written for lack of room; cleared by Begin.
  bool storageFull = false;
  // Kilobytes of the whole list.
  int32_t downloadSize = 0;
  // The record preference's text as last read or written.
  std::string pref_str;
  // Seconds without progress after which a transfer counts as failed.
  float Time_OUT = 20;
  int MAX_DOWNLOAD_NUM;

 private:
  // Finished without a transport error: check, write, record. False when the
  // file was not installed.
  bool Install(const ResourceWebRequester& requester, const ResMap& hostMap);
  // Writes a checked file to its persistent path; on failure notes whether
  // the storage is full. The caller keeps the bytes.
  bool Write(const std::string& name, const std::vector<uint8_t>& bytes);
  void Record(const std::string& name, const std::string& md5);
  // The start of new transfers (step 2), kept files written first.
  void StartTransfers(const ResMap& hostMap, const std::string& serverResVersion);
  void RemoveStaleTemporaries() const;
  void Fail(size_t index);
  void Drop(size_t index);

  std::string recordKey_;
  // Bytes received by each transfer when it last made progress: a response
  // without a known size reports no progress fraction until it ends.
  std::unordered_map<const ResourceWebRequester*, uint64_t> receivedBytes_;
  // Files that arrived checked but could not be written: name -> md5 and bytes.
  struct Kept {
    std::string md5;
    std::vector<uint8_t> bytes;
  };
  std::map<std::string, Kept> kept_;
};
