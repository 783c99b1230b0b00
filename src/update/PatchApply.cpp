/*
 * Chooses which files are fetched as patches and turns a received patch into the new file's bytes.
 * Build matches the md5 of each installed copy against the patch index and keeps the useful
 * entries, which Find and FetchSize then read. Rebuild later checks the patch size, the base and
 * the result in turn, and returns bytes only when the result has the server map's md5.
 */
#include "src/update/PatchApply.h"

#include <algorithm>

#include "engine/core/StringUtil.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/DownloadItem.h"
#include "src/platform/BinaryPatch.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"

void PatchPlan::Build(const PatchIndex& index, const std::vector<std::string>& names,
                      const std::map<std::string, std::string>& received, const ResMap& localMap,
                      const ResMap& hostMap) {
  // Cleared before the empty-index return, so plans made for an earlier list can't survive into
  // this one.
  planned_.clear();
  if (index.items.empty()) return;
  for (const std::string& name : names) {
    const DownloadItem* target = hostMap.Find(name);
    if (!target) continue;
    std::string installed;
    // The md5 from the unfinished update wins over the device map, since that update may already
    // have replaced the file.
    if (auto it = received.find(name); it != received.end()) {
      installed = it->second;
    } else if (const DownloadItem* local = localMap.Find(name)) {
      installed = local->md5;
    }
    if (installed.empty()) continue;
    const PatchItem* patch = index.Find(name, installed);
    // A patch for another result (an index of another build) could never pass the md5 check.
    if (!patch || !engine::EqualsIgnoreCase(patch->resultMd5, target->md5) || patch->patchSize >= target->size)
      continue;
    // Reached only when the patch saves bytes: 900 for a 1000-byte file is planned, 1000 is not.
    // The item is copied, so the plan doesn't depend on the index staying alive.
    planned_[name] = *patch;
  }
}

const PatchItem* PatchPlan::Find(const std::string& name) const {
  auto it = planned_.find(name);
  return it == planned_.end() ? nullptr : &it->second;
}

int64_t PatchPlan::FetchSize(const std::string& name, const ResMap& hostMap) const {
  if (const PatchItem* patch = Find(name)) return patch->patchSize;
  const DownloadItem* item = hostMap.Find(name);
  return item ? std::max<int64_t>(0, item->size) : 0;
}

std::string PatchApply::InstalledPath(const std::string& name) {
  if (AssetBundleUtility::CheckPersistentFileExsits(name)) return AssetBundleUtility::GetPersistentDataPath(name);
  return AssetBundleUtility::GetStreamingAssetsFilePath(name);
}

std::optional<std::vector<uint8_t>> PatchApply::Rebuild(const std::string& basePath, const PatchItem& item,
                                                        std::span<const uint8_t> patch, const DownloadItem& target,
                                                        std::string& error) {
  // A negative index size is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned number.
  if (patch.size() != static_cast<size_t>(std::max<int32_t>(0, item.patchSize))) {
    error = "the patch has " + std::to_string(patch.size()) + " bytes, the index says " + std::to_string(item.patchSize);
    return std::nullopt;
  }
  if (target.size < 0) {
    error = "the server map gives no size";
    return std::nullopt;
  }
  auto base = basePath.empty() ? std::nullopt : GameUtility::SafeReadAllBytes(basePath);
  if (!base) {
    error = "the installed copy can't be read";
    return std::nullopt;
  }
  const std::string baseMd5 = Md5::Get(*base);
  // Already the new file (installed by a run killed before it recorded it):
  // nothing to apply.
  if (base->size() == static_cast<size_t>(target.size) && engine::EqualsIgnoreCase(baseMd5, target.md5)) return base;
  // Checked before applying, because a patch only makes sense against the exact bytes it was made
  // from; the file may have changed since the plan was built.
  if (baseMd5 != engine::ToLowerAscii(item.baseMd5)) {
    error = "the installed copy is not the patch's base";
    return std::nullopt;
  }
  auto rebuilt = BinaryPatch::Apply(*base, patch, static_cast<uint64_t>(target.size), error);
  if (!rebuilt) return std::nullopt;
  if (!engine::EqualsIgnoreCase(Md5::Get(*rebuilt), target.md5)) {
    error = "the patched file does not match its md5";
    return std::nullopt;
  }
  return rebuilt;
}
