#include "src/update/DownloadPass.h"

#include <algorithm>
#include <cctype>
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
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"

namespace {

// A server-map size as the sums use it: a negative size counts nothing.
int64_t SizeOf(const ResMap& hostMap, const std::string& name) {
  const DownloadItem* item = hostMap.Find(name);
  return item ? std::max<int64_t>(0, item->size) : 0;
}

}  // namespace

DownloadPass::DownloadPass(std::string recordKey, int maxInFlight)
    : MAX_DOWNLOAD_NUM(maxInFlight), recordKey_(std::move(recordKey)) {}

void DownloadPass::Begin() {
  for (size_t i = downloadingRequest.size(); i-- > 0;) Drop(i);
  isDownloading = !paused;
  hasError = false;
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

  if (!hasError) {
    AssetBundles::AssetBundleManager* bundles = AssetBundles::AssetBundleManager::Instance();
    const std::string folderUrl = Setting::SERVER_RESOURCE_ADDR() + "v" + serverResVersion + "/";
    while (static_cast<int>(downloadingRequest.size()) < MAX_DOWNLOAD_NUM && !needDownloadList.empty()) {
      std::string name = std::move(needDownloadList.back());
      needDownloadList.pop_back();
      if (!SafePath::IsSafeRelativePath(name)) {
        Logger::LogError("Unsafe resource file name refused: {0}", SafePath::Printable(name));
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

  if (downloadingRequest.empty()) isDownloading = false;
}

bool DownloadPass::Install(const ResourceWebRequester& requester, const ResMap& hostMap) {
  const std::string& name = requester.assetbundleName;
  const std::vector<uint8_t>& bytes = requester.bytes();
  const DownloadItem* item = hostMap.Find(name);
  if (item && IsMd5Text(item->md5)) {
    const std::string received = Md5::Get(bytes);
    if (!engine::EqualsIgnoreCase(received, item->md5)) {
      Logger::LogError("Downloaded file {0} does not match its md5: expected {1}, received {2}",
                       SafePath::Printable(name), item->md5, received);
      return false;
    }
  }
  const std::string path = AssetBundleUtility::GetPersistentDataPath(name);
  if (path.empty()) return false;  // an unsafe name, refused with its own line
  if (!GameUtility::SafeWriteAllBytes(path, bytes)) return false;  // logged by the writer
  if (item) Record(name, item->md5);
  return true;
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
  if (downloadSize == 0) return needDownloadList.empty() && downloadingRequest.empty() ? 1.0f : 0.0f;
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

bool DownloadPass::IsMd5Text(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}
