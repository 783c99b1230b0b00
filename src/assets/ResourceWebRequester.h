#pragma once
// ResourceWebRequester: the request of one file or bundle by URL (an http(s)
// URL, a "file://" URL or a plain local path), stepped once per frame by its
// owner.
//
//   auto r = ResourceWebRequester::Get();
//   r->Init("res_map.txt", url, true);
//   r->Start();
//   // each frame: r->Update(); once r->IsDone(): r->error() empty means success
//
// The bundle manager queues the requests it creates and starts at most five
// at once; a requester from NewDownloadAssetFileAsync is started and stepped
// by its caller. Dispose does nothing: nothing returns a requester to the
// pool, so Get always makes a new one (Get, Recycle, pool and sequence come
// from PooledOperation).
//
// A failed request finishes with a non-empty error(); text(), bytes() and
// assetbundle() are then empty. The requester never retries.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/core/Ref.h"
#include "engine/web/WebRequest.h"
#include "src/assets/PooledOperation.h"
#include "src/assets/ResourceAsyncOperation.h"

class ResourceWebRequester : public ResourceAsyncOperation, public PooledOperation<ResourceWebRequester> {
 public:
  void Init(std::string name, std::string url, bool noCache = false);
  // Sends a GET for `url` and sets `timeout` to the current engine time
  // (seconds of real time since the application started).
  void Start();

  // Marks the request over once it has finished; a failure writes
  // "WWWWWWWWWWWWWWWW" + url to the ordinary log (the owner reads error()).
  void Update() override;
  bool IsDone() const override { return isOver; }
  // 0 before Start, the download progress while running, 1 once done.
  float Progress() const override;

  // The response body as text, and as bytes; empty until done or on failure.
  std::string text() const;
  const std::vector<uint8_t>& bytes() const;
  // The request's error text; empty while running and on success.
  std::string error() const;
  // The response as a bundle. A URL ending in ".assetbundle" without "_uc_"
  // names a scrambled file: a copy of the bytes is unscrambled and loaded,
  // so every read gives the same answer (each read redoes the work, so an
  // owner reads it once). Empty for a failed request or a damaged bundle.
  engine::Ref<engine::AssetBundle> assetbundle() const;

  std::shared_ptr<engine::WebRequest> www;
  bool isOver = false;
  float timeout = 0;
  float dprogress = 0;
  int32_t Sequence = 0;
  // false: a bundle load that the manager caches; true: a plain file or
  // bundle request that the caller owns.
  bool noCache = false;
  // Key of the request in the manager (bundle name, file name or URL).
  std::string assetbundleName;
  std::string url;

 private:
  friend class PooledOperation<ResourceWebRequester>;
  ResourceWebRequester() = default;
};
