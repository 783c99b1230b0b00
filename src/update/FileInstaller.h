#pragma once
// FileInstaller: the one place where a received file is verified and
// installed, on a worker thread of its own, so the frame never waits on a
// digest, a rename or a sync.
//
// A job is a file that arrived whole in its partial file (beside its target,
// PartPath). The worker takes every job waiting when it gets to them as one
// group and, for the group:
//  1. checks each file's size, then its MD5, against the server map (a file
//     that fails is deleted, so the next try fetches it whole);
//  2. makes the data of the group durable with one sync of the file system
//     (`syncData`), then renames each file onto its target and syncs each
//     folder it renamed into once (`syncFolder`);
//  3. only then records every installed file ("name,md5") in the
//     preferences list `recordKey` and saves the preferences: one commit for
//     the group.
// A sync that fails fails the whole group: none of its files is recorded
// (files already renamed are fetched again after a restart, as they are not
// recorded). A killed process loses at most the files not yet recorded and
// never has a file recorded that isn't durable and verified.
//
// A file that passed its check but could not be renamed (the target is
// blocked, the disk is full) keeps its partial file, so the next try installs
// it without fetching it again.
//
// A patch job (patchPath set) first rebuilds the file from the installed copy
// at basePath and the received patch (PatchApply::Rebuild, on this worker),
// writes it atomically as the job's partial file and removes the patch; from
// there it is checked and installed like any received file. A patch that
// fails is removed and its outcome says so (patchFailed, with the reason),
// so the owner fetches the whole file; the installed copy is never touched.
//
// Threads: Add and TakeOutcomes from the owner's thread; the worker runs the
// groups. The destructor lets the group in hand finish and drops the rest
// (not recorded, so resumed later).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/update/PatchIndex.h"

class FileInstaller {
 public:
  struct Job {
    std::string name;        // relative file name (for the record and the log)
    std::string md5;         // from the server map
    int64_t size = 0;        // from the server map
    std::string partPath;    // the received bytes
    std::string targetPath;  // where the file is installed
    std::string receivedMd5; // computed while it arrived; empty: read the file to check it
    std::string patchPath;   // a patch job: the received patch (else empty)
    std::string basePath;    // a patch job: the installed copy it starts from
    PatchItem patch;         // a patch job: its index line
  };
  struct Outcome {
    std::string name;
    std::string md5;
    bool installed = false;
    bool storageFull = false;  // the rename failed for lack of room
    bool patchFailed = false;  // a patch job whose patch did not make the file
    std::string patchError;    // why, for the owner's one line
  };

  explicit FileInstaller(std::string recordKey);
  ~FileInstaller();
  FileInstaller(const FileInstaller&) = delete;
  FileInstaller& operator=(const FileInstaller&) = delete;

  void Add(Job job);
  // The jobs ended since the last call, group by group.
  std::vector<Outcome> TakeOutcomes();
  // Jobs added whose outcome has not been taken yet.
  size_t pending() const;
  // Groups synced and recorded so far (for tests and benchmarks).
  uint64_t groups() const;

  // The partial file of `targetPath` for the content `md5`: a hidden name in
  // the target's folder (".dl-" + 16 hex digits of the name + "-" + md5 +
  // ".part"), so a partial file is only ever resumed for the same content.
  static std::string PartPath(const std::string& targetPath, const std::string& md5);
  static bool IsPartFile(const std::string& fileName);

  // The syncs, replaceable by tests. syncData makes the data written below
  // `folder` durable; syncFolder the entries of one folder. False: failed.
  using SyncHook = bool (*)(const std::string& path);
  static SyncHook syncData;
  static SyncHook syncFolder;
  static bool SyncFileSystem(const std::string& folder);
  static bool SyncOneFolder(const std::string& folder);

 private:
  void Run();
  void InstallGroup(std::vector<Job>& group);
  // A patch job's partial file made from its patch; false (reason in
  // `outcome`) when the patch did not make it.
  static bool RebuildFromPatch(const Job& job, Outcome& outcome);

  const std::string recordKey_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Outcome> outcomes_;
  size_t pending_ = 0;
  uint64_t groups_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};
