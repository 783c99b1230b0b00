#pragma once
// AssetBundleManager: the single owner of loaded bundles and loaded assets.
//
// It reads the bundle manifest, the asset path map and the device resource
// map at start-up (Initialize); loads a bundle together with its
// dependencies and then every asset the path map lists for it into an asset
// cache keyed by package path (LoadAssetBundleAsync, LoadAssetAsyncWithCallBack);
// runs at most MAX_ASSETBUNDLE_CREATE_NUM web requests at once, the rest
// waiting in FIFO order; counts references to bundles, keeps resident
// bundles, and unloads on request; and queues plain file requests and
// downloads for the updaters and the launch.
//
// Reference counts: a bundle gains one reference while its cached request
// runs and one per LoadAssetBundleAsync, given back when that loader
// finishes; a dependency gains one per LoadAssetBundleAsync that is never
// given back, so dependencies stay loaded until Cleanup. A count that falls
// to 0 or below is removed from the table.
//
// A failed bundle request still leaves an entry in assetbundlesCaching, with
// an empty bundle: the bundle counts as loaded, waiting loaders finish and
// its assets come back empty, until Cleanup.
//
// Per-frame step (Update), three stages in this order: web requests (finish,
// cache, then start queued ones into free slots), bundle loaders, asset
// loaders. A request finishing in stage 1 is seen by the loaders of the same
// frame; a newly queued request starts at the earliest in the next step.
//
// Ownership: the manager owns the bundles and assets of its caches. Loaders
// and plain requesters it returns belong to the caller, who disposes them.
// Threads: main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "src/assets/AssetAsyncLoader.h"
#include "src/assets/AssetBundleAsyncLoader.h"
#include "src/assets/AssetsPathMapping.h"
#include "src/assets/BaseAssetAsyncLoader.h"
#include "src/assets/BaseAssetBundleAsyncLoader.h"
#include "src/assets/Manifest.h"
#include "src/assets/ResMap.h"
#include "src/assets/ResourceWebRequester.h"
#include "src/core/MonoSingleton.h"

namespace engine {
class TypeInfo;
}

namespace AssetBundles {

class AssetBundleManager : public MonoSingleton<AssetBundleManager> {
 public:
  static constexpr int MAX_ASSETBUNDLE_CREATE_NUM = 5;

  // The manifest bundle's name (the package name); forwards to Manifest's
  // process-wide name.
  static const std::string& ManifestBundleName();
  static void SetManifestBundleName(std::string name);

  const std::shared_ptr<Manifest>& curManifest() const { return manifest; }
  // The resource server address (Setting::SERVER_RESOURCE_ADDR).
  static std::string DownloadUrl();
  // True while a request, bundle loader or asset loader is being stepped;
  // queued requests that haven't started don't count.
  bool IsProsessRunning() const;

  // Routines to wait on (StartCoroutine or co_await).
  // Reads the manifest, the path map and "res_map.txt" (the persistent copy
  // wins); stops with an error line if the manifest or path map bundle can't
  // be loaded. Neither bundle stays loaded.
  engine::Routine Initialize();
  // Steps the manager's queues, as its per-frame hook does, and `op` until
  // `op` is done or a few milliseconds (kSettleMs) have passed. A file read
  // from disk is then ready in the frame that asked for it, so a routine
  // waits a frame only for work that really takes one:
  //   if (!manager->SettleNow(*request)) co_await request;
  // True when done. From routines only, never from inside Update.
  bool SettleNow(ResourceAsyncOperation& op);
  static constexpr int kSettleMs = 5;
  // Waits until nothing is being stepped, then empties the asset cache and
  // unloads every cached bundle (loaded objects stay alive); counts and
  // residency are forgotten. Queued requests, the manifest, the path map and
  // the resource maps stay.
  engine::Routine Cleanup();

  // Residency and caches.
  void SetAssetBundleResident(const std::string& assetbundleName, bool resident);
  bool IsAssetBundleResident(const std::string& assetbundleName) const;
  bool IsAssetBundleLoaded(const std::string& assetbundleName) const;
  engine::Ref<engine::AssetBundle> GetAssetBundleCache(const std::string& assetbundleName) const;
  bool IsAssetLoaded(const std::string& assetName) const;
  engine::Ref<engine::Object> GetAssetCache(const std::string& assetName) const;
  void AddAssetCache(const std::string& assetName, engine::Ref<engine::Object> asset);
  // Loads every asset the path map lists for a loaded bundle into the asset
  // cache again (empty objects for a failed bundle); nothing for a bundle
  // that isn't loaded.
  void AddAssetbundleAssetsCache(const std::string& assetbundleName);
  void ClearAssetsCache();
  // The queued or running request registered under `assetbundleName`, or empty.
  std::shared_ptr<ResourceWebRequester> GetAssetBundleAsyncCreater(const std::string& assetbundleName) const;

  // Loading.
  // Loads the bundle and all its dependencies; the caller disposes the loader.
  std::shared_ptr<BaseAssetBundleAsyncLoader> LoadAssetBundleAsync(const std::string& assetbundleName);
  bool MapAssetPath(const std::string& assetPath, std::string& assetbundleName, std::string& assetName) const;
  // Loads one asset by package path and calls `cb` with it (inside this call
  // for an asset already cached). Empty, without calling `cb`, for a path the
  // map doesn't know. `assetType` is accepted and not used.
  std::shared_ptr<BaseAssetAsyncLoader> LoadAssetAsyncWithCallBack(const std::string& assetPath,
                                                                   const engine::TypeInfo* assetType,
                                                                   AssetAsyncLoader::Callback cb);
  std::shared_ptr<BaseAssetAsyncLoader> LoadAssetAsync(const std::string& assetPath,
                                                       const engine::TypeInfo* assetType = nullptr);

  // Plain file requests and downloads: the requester belongs to the caller
  // and nothing it fetches is cached. The queued ones are registered in
  // webRequesting under their key; a second request under a key that is
  // still registered is refused with one error line and gives an empty
  // requester (nothing is queued).
  // Key `filePath`; the streaming copy only, or the persistent copy when one exists.
  std::shared_ptr<ResourceWebRequester> RequestAssetFileAsync(const std::string& filePath,
                                                              bool streamingAssetsOnly = false);
  // Key the bundle name; the persistent copy when one exists.
  std::shared_ptr<ResourceWebRequester> RequestAssetBundleAsync(const std::string& assetbundleName);
  // Key and URL `url`.
  std::shared_ptr<ResourceWebRequester> DownloadWebResourceAsync(const std::string& url);
  // URL `ex_url` + `filePath`, an empty `ex_url` meaning the resource server
  // address and no `ex_url` (nil) the bare `filePath`. With no server address
  // set, logs "You should set download url first!!!" and gives empty.
  std::shared_ptr<ResourceWebRequester> DownloadAssetFileAsync(const std::string& filePath,
                                                               const std::optional<std::string>& ex_url = std::string());
  std::shared_ptr<ResourceWebRequester> DownloadAssetBundleAsync(
      const std::string& filePath, const std::optional<std::string>& ex_url = std::string());
  // The same URLs, neither registered nor queued: the caller Starts and steps them.
  std::shared_ptr<ResourceWebRequester> NewDownloadAssetFileAsync(
      const std::string& filePath, const std::optional<std::string>& ex_url = std::string());
  std::shared_ptr<ResourceWebRequester> NewDownloadAssetBundleAsync(
      const std::string& filePath, const std::optional<std::string>& ex_url = std::string());

  // Unloading.
  void UnloadAssetBundleDependencies(const std::string& assetbundleName);
  // False while the bundle has references; else unloads it even if resident.
  bool TryUnloadAssetBundle(const std::string& assetbundleName, bool unloadAllLoadedObjects = false);
  // Unloads every loaded bundle without references (resident ones only with
  // `unloadResident`), again while a pass unloaded something, since a
  // bundle's dependencies may be unused once it is gone.
  void UnloadUnusedAssetBundles(bool unloadResident = false, bool unloadAllLoadedObjects = false);

  void Update() override;

  std::shared_ptr<Manifest> manifest;
  std::shared_ptr<AssetsPathMapping> assetsPathMapping;
  std::unordered_set<std::string> assetbundleResident;
  std::unordered_map<std::string, engine::Ref<engine::AssetBundle>> assetbundlesCaching;
  std::unordered_map<std::string, int32_t> assetbundleRefCount;
  std::unordered_map<std::string, engine::Ref<engine::Object>> assetsCaching;
  std::unordered_map<std::string, std::shared_ptr<ResourceWebRequester>> webRequesting;
  std::deque<std::shared_ptr<ResourceWebRequester>> webRequesterQueue;
  std::vector<std::shared_ptr<ResourceWebRequester>> prosessingWebRequester;
  std::vector<std::shared_ptr<AssetBundleAsyncLoader>> prosessingAssetBundleAsyncLoader;
  std::vector<std::shared_ptr<AssetAsyncLoader>> prosessingAssetAsyncLoader;
  ResMap local_res_map;
  ResMap host_res_map;

 protected:
  void RemoveAssetBundleCache(const std::string& assetbundleName);
  void AddAssetBundleCache(const std::string& assetbundleName, engine::Ref<engine::AssetBundle> bundle);
  int32_t GetReferenceCount(const std::string& assetbundleName) const;
  int32_t IncreaseReferenceCount(const std::string& assetbundleName);
  int32_t DecreaseReferenceCount(const std::string& assetbundleName);
  // Starts a cached request for the bundle unless it is loaded or a request
  // is registered under its name.
  bool CreateAssetBundleAsync(const std::string& assetbundleName);
  bool UnloadAssetBundle(const std::string& assetbundleName, bool unloadResident, bool unloadAllLoadedObjects);

 private:
  // Registers and queues a plain request; empty for a key still registered.
  std::shared_ptr<ResourceWebRequester> QueuePlainRequest(const std::string& key, std::string url);
  // The URL of the download operations; no value (after the error line)
  // while no server address is set.
  static std::optional<std::string> DownloadFileUrl(const std::string& filePath,
                                                    const std::optional<std::string>& ex_url);
  static std::shared_ptr<ResourceWebRequester> NewPlainRequester(const std::string& key, std::string url);
  void StepWebRequests();
  void StepAssetBundleLoaders();
  void StepAssetLoaders();
};

}  // namespace AssetBundles
