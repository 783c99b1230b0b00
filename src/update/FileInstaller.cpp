/*
 * Verifies received files and moves them into place on one worker thread. Add queues a job under
 * the mutex and wakes Run, which takes the waiting jobs as a group and hands it to InstallGroup
 * with the lock released. There the files are checked, their data synced, the files renamed, their
 * folders synced and the record saved, in that order, so the record names only files that were
 * synced first. The outcomes then wait under the same mutex until TakeOutcomes collects them.
 */
#include "src/update/FileInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "engine/core/StringUtil.h"
#include "engine/prefs/PlayerPrefs.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/SafePath.h"
#include "src/core/Logger.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"
#include "src/update/PatchApply.h"

namespace fs = std::filesystem;

namespace {

// Jobs in one group at most, so a group's record commit stays short.
constexpr size_t kInstallerMaxGroup = 1024;

}  // namespace

// The worker calls through these two pointers without taking the mutex, so a replacement has to be
// in place before the first job is added.
FileInstaller::SyncHook FileInstaller::syncData = &FileInstaller::SyncFileSystem;
FileInstaller::SyncHook FileInstaller::syncFolder = &FileInstaller::SyncOneFolder;

FileInstaller::FileInstaller(std::string recordKey) : recordKey_(std::move(recordKey)) {
  thread_ = std::thread([this] { Run(); });
}

FileInstaller::~FileInstaller() {
  {
    // Set under the mutex so the change can't fall between the worker's test of the flag and its
    // going to sleep, which would lose the wake-up and leave join waiting forever.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileInstaller::Add(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    ++pending_;
  }
  wake_.notify_one();
}

std::vector<FileInstaller::Outcome> FileInstaller::TakeOutcomes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Outcome> taken;
  taken.swap(outcomes_);
  // InstallGroup makes one outcome per job, so the count falls by what is taken here; the min
  // keeps the unsigned value from wrapping below zero.
  pending_ -= std::min(pending_, taken.size());
  return taken;
}

size_t FileInstaller::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_;
}

uint64_t FileInstaller::groups() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return groups_;
}

void FileInstaller::Run() {
  for (;;) {
    std::vector<Job> group;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before the queue is looked at, so jobs still waiting at shutdown are dropped, while
      // a group already taken runs to its end.
      if (stopping_) return;
      while (!jobs_.empty() && group.size() < kInstallerMaxGroup) {
        group.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
      }
    }
    // Runs outside the lock, so Add and TakeOutcomes don't wait for the disk work of a group.
    InstallGroup(group);
  }
}

// Every job gets exactly one outcome, pushed in job order, so outcomes[i] belongs to group[i]; the
// rename and record steps below depend on that. The group must not be resized here, as `verified`
// holds pointers into it.
void FileInstaller::InstallGroup(std::vector<Job>& group) {
  std::vector<Outcome> outcomes;
  std::vector<const Job*> verified;
  for (const Job& job : group) {
    Outcome outcome{job.name, job.md5, false, false};
    const std::string shown = SafePath::Printable(job.name);
    std::error_code ec;
    if (!job.patchPath.empty() && !RebuildFromPatch(job, outcome)) {
      outcomes.push_back(std::move(outcome));
      continue;
    }
    const uintmax_t size = fs::file_size(job.partPath, ec);
    bool good = false;
    if (ec) {
      Logger::LogError("Downloaded file {0} is missing: {1}", shown, ec.message());
    } else if (job.size < 0 || size != static_cast<uintmax_t>(job.size)) {
      Logger::LogError("Downloaded file {0} has {1} bytes, the server map says {2}", shown, size, job.size);
    } else if (!DownloadItem::IsMd5Text(job.md5)) {
      Logger::LogError("Downloaded file {0} has no md5 to check against: not installed", shown);
    } else {
      // A digest computed during the transfer spares reading the whole file again; only an empty
      // one makes the worker read it.
      const std::string received = job.receivedMd5.empty() ? Md5::GetByFilePath(job.partPath) : job.receivedMd5;
      good = engine::EqualsIgnoreCase(received, job.md5);
      if (!good)
        Logger::LogError("Downloaded file {0} does not match its md5: expected {1}, received {2}", shown, job.md5,
                         received);
    }
    if (good) {
      verified.push_back(&job);
    } else {
      fs::remove(job.partPath, ec);
    }
    outcomes.push_back(std::move(outcome));
  }

  // Data first, then the names, then the record.
  std::vector<size_t> installed;
  if (!verified.empty()) {
    // syncfs covers the whole file system that holds the folder, so the folder of one verified
    // file stands for the group, provided the targets share a file system.
    const std::string root = fs::path(verified.front()->targetPath).parent_path().string();
    bool synced = syncData(root);
    if (!synced) Logger::LogError("Sync of the received files failed in {0}: none of this group is recorded", root);
    std::set<std::string> folders;
    std::vector<size_t> renamed;
    // A failed data sync skips every rename, which leaves the verified partial files where they
    // are for a later try.
    for (size_t i = 0; synced && i < group.size(); ++i) {
      const Job& job = group[i];
      if (std::find(verified.begin(), verified.end(), &job) == verified.end()) continue;
      std::error_code ec;
      const fs::path target(job.targetPath);
      fs::create_directories(target.parent_path(), ec);
      if (::rename(job.partPath.c_str(), job.targetPath.c_str()) != 0) {
        // Copied at once, because the logging calls that follow may change errno.
        const int err = errno;
        Logger::LogError("Cannot install {0}: {1}", SafePath::Printable(job.name), std::strerror(err));
        outcomes[i].storageFull = err == ENOSPC || err == EDQUOT;
        continue;
      }
      folders.insert(target.parent_path().string());
      renamed.push_back(i);
    }
    for (const std::string& folder : folders) {
      if (syncFolder(folder)) continue;
      Logger::LogError("Sync of the folder {0} failed: none of this group is recorded", folder);
      // One failed folder empties the result for the whole group, though its files are already
      // renamed: `installed` stays empty, so nothing is recorded.
      synced = false;
    }
    if (synced) installed = std::move(renamed);
  }

  for (size_t i : installed) {
    const Job& job = group[i];
    outcomes[i].installed = true;
    // A "|" would split the entry into others when the record is read back,
    // so it could name a file as received that never was; such a file simply
    // isn't recorded and is fetched again after an interruption.
    if (job.name.find('|') != std::string::npos || job.md5.find('|') != std::string::npos) continue;
    engine::PlayerPrefs::AppendToList(recordKey_, job.name + "," + job.md5);
  }
  if (!installed.empty()) engine::PlayerPrefs::Save();

  // Published only after Save has returned, so an owner that sees `installed` never runs ahead of
  // the save.
  std::lock_guard<std::mutex> lock(mutex_);
  ++groups_;
  for (Outcome& outcome : outcomes) outcomes_.push_back(std::move(outcome));
}

bool FileInstaller::RebuildFromPatch(const Job& job, Outcome& outcome) {
  std::error_code ec;
  auto patch = GameUtility::SafeReadAllBytes(job.patchPath);
  std::string why;
  std::optional<std::vector<uint8_t>> rebuilt;
  if (!patch) {
    why = "the received patch can't be read";
  } else {
    rebuilt = PatchApply::Rebuild(job.basePath, job.patch, *patch, DownloadItem(job.name, job.md5, static_cast<int32_t>(job.size), 0),
                                  why);
  }
  // Written whole or not at all: a process killed here finds the patch or the rebuilt file, never half of one.
  if (rebuilt && !GameUtility::SafeWriteAllBytes(job.partPath, *rebuilt)) {
    why = "the patched file can't be written";
    rebuilt.reset();
  }
  // The patch goes whether or not it worked: after success the partial file replaces it, after
  // failure the whole file is fetched instead.
  fs::remove(job.patchPath, ec);
  if (rebuilt) return true;
  outcome.patchFailed = true;
  outcome.patchError = why;
  return false;
}

std::string FileInstaller::PartPath(const std::string& targetPath, const std::string& md5) {
  const fs::path target(targetPath);
  // Hashing the name gives it a fixed length: with a 32-digit md5 the result has 4 + 16 + 1 + 32 +
  // 5 = 58 characters, however long the target's name is.
  const std::string tag = Md5::Get(target.filename().string()).substr(0, 16);
  return (target.parent_path() / (".dl-" + tag + "-" + engine::ToLowerAscii(md5) + ".part")).string();
}

bool FileInstaller::IsPartFile(const std::string& fileName) {
  // The length test comes first so that size() - 5 can't wrap; a bare ".dl-.part" has 9 characters
  // and is refused.
  return fileName.size() > 4 + 5 && fileName.rfind(".dl-", 0) == 0 &&
         fileName.compare(fileName.size() - 5, 5, ".part") == 0;
}

bool FileInstaller::SyncFileSystem(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

bool FileInstaller::SyncOneFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
