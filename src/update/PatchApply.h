#pragma once
// PatchApply: the client side of patches (PatchIndex, BinaryPatch).
//
// PatchPlan decides, when the download list is built, which files come as a
// patch: a listed file whose installed copy has a patch's base md5 (the md5
// recorded by an unfinished update if there is one, else the device map's)
// and whose patch is smaller than the whole file. Its fetch size is then the
// patch's size, which is what the size prompt and the progress count.
//
// Rebuild turns a received patch into the new file's bytes, checked: the
// installed copy must have the base md5, the result the server map's size
// and md5. Those bytes are then installed exactly like a downloaded file
// (the same size and md5 check, the same atomic write and record). Any
// failure leaves the installed copy untouched; the caller fetches the whole
// file instead.
//
// Rebuild reads files and computes only, so it may run on any thread; a plan
// belongs to the download pass that owns it (main thread).
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/assets/ResMap.h"
#include "src/update/PatchIndex.h"

class PatchPlan {
 public:
  // Plans a patch for each of `names` that has one (see above). `received`
  // holds the files of an unfinished update (name -> md5), `localMap` the
  // device map, `hostMap` the server map.
  void Build(const PatchIndex& index, const std::vector<std::string>& names,
             const std::map<std::string, std::string>& received, const ResMap& localMap, const ResMap& hostMap);
  // The patch planned for `name`, or null when it comes whole.
  const PatchItem* Find(const std::string& name) const;
  // `name` is fetched whole from now on (its patch failed).
  void Drop(const std::string& name) { planned_.erase(name); }
  void Clear() { planned_.clear(); }
  bool empty() const { return planned_.empty(); }
  // Bytes fetched for `name`: its patch's size when planned, else the server
  // map's size (0 for a name it doesn't list or a negative size).
  int64_t FetchSize(const std::string& name, const ResMap& hostMap) const;

 private:
  std::map<std::string, PatchItem> planned_;
};

class PatchApply {
 public:
  // Where the installed copy of `name` lies: the persistent copy if there is
  // one, else the packaged one (a plain path here); empty for an unsafe name.
  static std::string InstalledPath(const std::string& name);
  // The new bytes of `item.name` from the installed copy at `basePath` and
  // the received `patch`, checked against `item` and the server map's entry
  // `target`; nothing, with `error` set to one line's reason, otherwise.
  static std::optional<std::vector<uint8_t>> Rebuild(const std::string& basePath, const PatchItem& item,
                                                     std::span<const uint8_t> patch, const DownloadItem& target,
                                                     std::string& error);
};
