#include "src/update/DownloadPass.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/StringUtil.h"
#include "engine/log/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/SafePath.h"
#include "src/assets/ServerText.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"

namespace fs = std::filesystem;

namespace {

// Room a write needs beyond the file itself (file system blocks, the folder
// entry) before a failed write is put down to a full disk.
constexpr uint64_t kWriteSlack = 64 * 1024;

// A server-map size as the sums use it: a negative size counts nothing.
int64_t SizeOf(const ResMap& hostMap, const std::string& name) {
  const DownloadItem* item = hostMap.Find(name);
  return item ? std::max<int64_t>(0, item->size) : 0;
}

}  // namespace

DownloadPass::SpaceProbe DownloadPass::spaceProbe = &DownloadPass::FreeBytes;

DownloadPass::DownloadPass(std::string recordKey, int maxInFlight)
    : MAX_DOWNLOAD_NUM(maxInFlight), recordKey_(std::move(recordKey)) {}

void DownloadPass::Begin() {
  for (size_t i = downloadingRequest.size(); i-- > 0;) Drop(i);
  RemoveStaleTemporaries();
  isDownloading = !paused;
  hasError = false;
  storageFull = false;
}

void DownloadPass::SetPaused(bool pause) {
  if (pause) {
    paused = true;
    isDownloading = false;
    return;
  }
  if (!paused) return;
  paused = false;
  isDownloading = true;
  const float now = engine::Time::realtimeSinceStartup();
  for (const auto& requester : downloadingRequest) requester->timeout = now;
}

void DownloadPass::Step(const ResMap& hostMap, const std::string& serverResVersion) {
  if (!isDownloading || paused) return;
  const float now = engine::Time::realtimeSinceStartup();

  for (size_t i = downloadingRequest.size(); i-- > 0;) {
    if (i >= downloadingRequest.size()) continue;
    ResourceWebRequester& requester = *downloadingRequest[i];
    requester.Update();
    if (!requester.IsDone()) {
      const float progress = requester.Progress();
      const uint64_t received = requester.www ? requester.www->downloadedBytes() : 0;
      // Past the map's size the body can only be wrong: stop reading it now
      // rather than holding an endless body in memory.
      const DownloadItem* item = hostMap.Find(requester.assetbundleName);
      if (item && received > static_cast<uint64_t>(std::max<int32_t>(0, item->size))) {
        Logger::LogError("Download of {0} passed its size of {1} bytes: {2}",
                         SafePath::Printable(requester.assetbundleName), item->size, requester.url);
        Fail(i);
        continue;
      }
      uint64_t& lastReceived = receivedBytes_[&requester];
      if (progress > requester.dprogress || received > lastReceived) {
        requester.dprogress = std::max(requester.dprogress, progress);
        lastReceived = received;
        requester.timeout = now;
      }
      if (now - requester.timeout > Time_OUT) {
        engine::Debug::LogFormat("Download stalled for more than {0}s: {1}", Time_OUT, requester.url);
        Fail(i);
      }
      continue;
    }
    if (!Succeeded(requester)) {
      Fail(i);
      continue;
    }
    engine::Debug::LogFormat("Finish downloading file : {0}\n from url : {1}", requester.assetbundleName, requester.url);
    if (!Install(requester, hostMap)) {
      Fail(i);
      continue;
    }
    DownLoadedList.push_back(requester.assetbundleName);
    Drop(i);
  }

  if (!hasError) StartTransfers(hostMap, serverResVersion);

  if (downloadingRequest.empty()) isDownloading = false;
}

void DownloadPass::StartTransfers(const ResMap& hostMap, const std::string& serverResVersion) {
  AssetBundles::AssetBundleManager* bundles = AssetBundles::AssetBundleManager::Instance();
  const std::string folderUrl = Setting::SERVER_RESOURCE_ADDR() + "v" + serverResVersion + "/";
  while (static_cast<int>(downloadingRequest.size()) < MAX_DOWNLOAD_NUM && !needDownloadList.empty()) {
    std::string name = std::move(needDownloadList.back());
    needDownloadList.pop_back();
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
    auto kept = kept_.find(name);
    if (kept != kept_.end() && kept->second.md5 != item->md5) {
      kept_.erase(kept);  // the map has moved on: that content is no longer wanted
      kept = kept_.end();
    }
    if (kept != kept_.end()) {
      // Arrived and checked in an earlier pass; only the write is left to do.
      if (!Write(name, kept->second.bytes)) {
        hasError = true;
        needDownloadList.push_back(std::move(name));
        break;
      }
      Record(name, item->md5);
      kept_.erase(kept);
      DownLoadedList.push_back(std::move(name));
      continue;
    }
    std::shared_ptr<ResourceWebRequester> requester = bundles->NewDownloadAssetBundleAsync(name, folderUrl);
    if (!requester) {
      // No server address: it logged why. The name waits for the next pass.
      hasError = true;
      needDownloadList.push_back(std::move(name));
      break;
    }
    requester->dprogress = 0;
    requester->Start();
    downloadingRequest.push_back(requester);
    engine::Debug::LogFormat("begin download{0}", name);
  }
}

bool DownloadPass::Install(const ResourceWebRequester& requester, const ResMap& hostMap) {
  const std::string& name = requester.assetbundleName;
  const std::vector<uint8_t>& bytes = requester.bytes();
  const DownloadItem* item = hostMap.Find(name);
  if (!item) {
    Logger::LogError("Downloaded file {0} is not in the server map: not installed", SafePath::Printable(name));
    return false;
  }
  if (item->size < 0 || bytes.size() != static_cast<uint64_t>(item->size)) {
    Logger::LogError("Downloaded file {0} has {1} bytes, the server map says {2}", SafePath::Printable(name),
                     bytes.size(), item->size);
    return false;
  }
  if (!IsMd5Text(item->md5)) {
    Logger::LogError("Downloaded file {0} has no md5 to check against ({1}): not installed",
                     SafePath::Printable(name), ServerText::Excerpt(item->md5));
    return false;
  }
  const std::string received = Md5::Get(bytes);
  if (!engine::EqualsIgnoreCase(received, item->md5)) {
    Logger::LogError("Downloaded file {0} does not match its md5: expected {1}, received {2}",
                     SafePath::Printable(name), item->md5, received);
    return false;
  }
  if (!Write(name, bytes)) {
    kept_[name] = Kept{item->md5, bytes};
    return false;
  }
  Record(name, item->md5);
  return true;
}

bool DownloadPass::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = AssetBundleUtility::GetPersistentDataPath(name);
  if (path.empty()) return false;                                // an unsafe name, refused with its own line
  if (GameUtility::SafeWriteAllBytes(path, bytes)) return true;  // else logged by the writer
  const std::optional<uint64_t> free = spaceProbe ? spaceProbe(path) : std::nullopt;
  if (free && *free < bytes.size() + kWriteSlack) {
    if (!storageFull) Logger::LogError("Storage is full: {0} bytes free, {1} needs {2}", *free,
                                       SafePath::Printable(name), bytes.size());
    storageFull = true;
  }
  return false;
}

void DownloadPass::Record(const std::string& name, const std::string& md5) {
  // A "|" would split the entry into others when the record is read back, so
  // it could name a file as received that never was; such a file simply
  // isn't recorded and is fetched again after an interruption.
  if (name.find('|') != std::string::npos || md5.find('|') != std::string::npos) return;
  if (!pref_str.empty()) pref_str += "|";
  pref_str += name + "," + md5;
  engine::PlayerPrefs::SetString(recordKey_, pref_str);
  engine::PlayerPrefs::Save();
}

void DownloadPass::Fail(size_t index) {
  hasError = true;
  needDownloadList.push_back(downloadingRequest[index]->assetbundleName);
  Drop(index);
}

void DownloadPass::Drop(size_t index) {
  std::shared_ptr<ResourceWebRequester> requester = downloadingRequest[index];
  downloadingRequest.erase(downloadingRequest.begin() + static_cast<std::ptrdiff_t>(index));
  receivedBytes_.erase(requester.get());
  // A transfer given up on must not go on holding a connection.
  if (requester->www && !requester->www->isDone()) requester->www->Abort();
  requester->Dispose();
}

int32_t DownloadPass::DoneKilobytes(const ResMap& hostMap) const {
  int64_t done = 0;
  for (const std::string& name : DownLoadedList) done += SizeOf(hostMap, name) / 1024;
  for (const auto& requester : downloadingRequest) {
    const int64_t kilobytes = SizeOf(hostMap, requester->assetbundleName) / 1024;
    done += static_cast<int64_t>(requester->Progress() * static_cast<float>(kilobytes));
  }
  return static_cast<int32_t>(std::min<int64_t>(done, INT32_MAX));
}

float DownloadPass::Fraction(const ResMap& hostMap) const {
  if (needDownloadList.empty() && downloadingRequest.empty()) return 1.0f;
  if (downloadSize == 0) return 0.0f;
  return static_cast<float>(DoneKilobytes(hostMap)) / static_cast<float>(downloadSize);
}

void DownloadPass::SumDownloadSize(const ResMap& hostMap) {
  int64_t total = downloadSize;
  for (size_t i = needDownloadList.size(); i-- > 0;) {
    if (needDownloadList[i].empty()) {
      needDownloadList.erase(needDownloadList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    total += SizeOf(hostMap, needDownloadList[i]);
  }
  downloadSize = static_cast<int32_t>(std::clamp<int64_t>(total / 1024, 0, INT32_MAX));
}

void DownloadPass::ParseRecords(const std::string& text, std::map<std::string, std::string>& into) {
  for (std::string_view part : engine::SplitString(text, "|")) {
    std::vector<std::string_view> fields = engine::SplitString(part, ",");
    if (fields.size() < 2) continue;
    into[std::string(fields[0])] = std::string(fields[1]);
  }
}

bool DownloadPass::Succeeded(const ResourceWebRequester& requester) {
  return requester.IsDone() && requester.www && requester.error().empty();
}

bool DownloadPass::IsMd5Text(const std::string& text) { return DownloadItem::IsMd5Text(text); }

bool DownloadPass::IsWriterTemporary(const std::string& fileName) {
  // "." + at least one character + "." + 8 hex digits + ".tmp"
  constexpr size_t kTail = 1 + 8 + 4;
  if (fileName.size() < 2 + kTail || fileName.size() > 1 + 64 + kTail || fileName.front() != '.') return false;
  const std::string_view tail = std::string_view(fileName).substr(fileName.size() - kTail);
  if (tail.front() != '.' || tail.substr(9) != ".tmp") return false;
  return std::all_of(tail.begin() + 1, tail.begin() + 9, [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::optional<uint64_t> DownloadPass::FreeBytes(const std::string& path) {
  fs::path at(path);
  std::error_code ec;
  while (!at.empty() && !fs::exists(at, ec)) {
    fs::path parent = at.parent_path();
    if (parent == at) break;
    at = std::move(parent);
  }
  struct statvfs st {};
  if (at.empty() || ::statvfs(at.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

void DownloadPass::RemoveStaleTemporaries() const {
  const std::string root = AssetBundleUtility::GetPersistentDataPath();
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return;
  std::vector<fs::path> stale;
  // Folder links are not followed: only our own folder is swept.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
    if (IsWriterTemporary(it->path().filename().string())) stale.push_back(it->path());
  }
  for (const fs::path& file : stale)
    if (GameUtility::SafeDeleteFile(file.string()))
      engine::Debug::LogFormat("Removed the stale temporary file {0}", SafePath::Printable(file.string()));
}
