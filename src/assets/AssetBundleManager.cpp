/*
 * Loads bundles and assets through a limited number of web requests at a time, caches both and
 * unloads bundles by reference count. A request is registered by key in webRequesting and waits in
 * webRequesterQueue until Update starts it; its bundle then enters the cache, bundle loaders fill
 * the asset cache from it, and asset loaders deliver from there. Queued work advances only while
 * Update is called. Initialize comes first, since asset paths can't be mapped to bundles before
 * the path map is loaded. Plain requests share the queue and keys but bypass the bundle cache and
 * the counts.
 */
#include "src/assets/AssetBundleManager.h"

#include <chrono>
#include <thread>

#include <algorithm>
#include <utility>

#include "engine/assets/TextAsset.h"
#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/DownloadItem.h"
#include "src/core/BuildUtils.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"

namespace AssetBundles {

namespace {

// Removes `item` from `list` at index `i`, or wherever it is if a callback
// moved things meanwhile.
template <typename T>
void EraseAt(std::vector<T>& list, size_t i, const T& item) {
  if (i < list.size() && list[i] == item) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

const std::string& AssetBundleManager::ManifestBundleName() { return Manifest::ManifestBundleName(); }

void AssetBundleManager::SetManifestBundleName(std::string name) { Manifest::SetManifestBundleName(std::move(name)); }

std::string AssetBundleManager::DownloadUrl() { return Setting::SERVER_RESOURCE_ADDR(); }

// Started requests and both kinds of loader count as running; a queued request counts only once
// StepWebRequests has started it.
bool AssetBundleManager::IsProsessRunning() const {
  return !prosessingWebRequester.empty() || !prosessingAssetBundleAsyncLoader.empty() ||
         !prosessingAssetAsyncLoader.empty();
}

// ---- start-up and clean-up --------------------------------------------------

bool AssetBundleManager::SettleNow(ResourceAsyncOperation& op) {
  // Spins for about kSettleMs so that a quick read finishes without giving up a frame; on false
  // the operation is still running and the caller awaits it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
  for (;;) {
    // A full manager step is needed because it takes the operation's request out of the queue and
    // starts it. It also steps the other loads, so their callbacks can run in here.
    Update();
    op.Update();
    if (op.IsDone()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // the web worker's read is on its way
  }
}

// Loads the manifest, the path map and the resource map in turn. If the manifest or the path map's
// bundle can't be loaded, the routine ends with an error line and the later parts are skipped.
engine::Routine AssetBundleManager::Initialize() {
  manifest = std::make_shared<Manifest>();
  assetsPathMapping = std::make_shared<AssetsPathMapping>();
  // Local owners, so that both objects outlive the awaits below even if the members are replaced
  // meanwhile.
  std::shared_ptr<Manifest> loading = manifest;
  std::shared_ptr<AssetsPathMapping> mapping = assetsPathMapping;

  // Both are queued before either is awaited, so the map can load while the manifest is waited
  // for.
  std::shared_ptr<ResourceWebRequester> manifestRequest = RequestAssetBundleAsync(loading->AssetbundleName());
  std::shared_ptr<ResourceWebRequester> mapRequest = RequestAssetBundleAsync(mapping->AssetbundleName());
  if (!manifestRequest || !mapRequest) {
    Logger::LogError("AssetBundleManager Initialize stopped: the manifest or path map request could not be queued");
    co_return;
  }

  if (!SettleNow(*manifestRequest)) co_await manifestRequest;
  engine::Ref<engine::AssetBundle> manifestBundle = manifestRequest->assetbundle();
  loading->LoadFromAssetbundle(manifestBundle);  // logs its own error for a missing bundle
  // False keeps the objects already loaded from the bundle, because the manifest taken from it is
  // still needed.
  if (manifestBundle) manifestBundle->Unload(false);
  // StepWebRequests doesn't dispose plain requests, so this routine does it once the bundle has
  // been taken out.
  manifestRequest->Dispose();
  if (!loading->assetbundleManifest()) {
    Logger::LogError("AssetBundleManager Initialize stopped: no manifest in {0}", loading->AssetbundleName());
    co_return;
  }

  if (!SettleNow(*mapRequest)) co_await mapRequest;
  engine::Ref<engine::AssetBundle> mapBundle = mapRequest->assetbundle();
  if (!mapBundle) {
    Logger::LogError("AssetBundleManager Initialize stopped: path map bundle {0} could not be loaded",
                     mapping->AssetbundleName());
    mapRequest->Dispose();
    co_return;
  }
  if (engine::Ref<engine::TextAsset> map = mapBundle->LoadAsset<engine::TextAsset>(mapping->AssetName()))
    mapping->Initialize(map->text());
  // Must follow the parse: true also releases the text asset the map is read from.
  mapBundle->Unload(true);
  mapRequest->Dispose();

  std::shared_ptr<ResourceWebRequester> resMapRequest = RequestAssetFileAsync(BuildUtils::ResMapFileName, false);
  if (!resMapRequest) co_return;  // refused with its own error line
  if (!SettleNow(*resMapRequest)) co_await resMapRequest;
  // A missing file reads as empty text and leaves the map empty.
  DownloadItem::ParseResMap(resMapRequest->text(), local_res_map);
}

// Waits frame by frame until running work has ended, so that no running loader loses a bundle it
// waits for; Update has to be called elsewhere meanwhile. The manifest and the path map stay.
engine::Routine AssetBundleManager::Cleanup() {
  while (IsProsessRunning()) co_await engine::NextFrame();
  ClearAssetsCache();
  for (auto& [name, bundle] : assetbundlesCaching)
    if (bundle) bundle->Unload(false);
  assetbundlesCaching.clear();
  assetbundleRefCount.clear();
  assetbundleResident.clear();
}

// ---- residency and caches ---------------------------------------------------

void AssetBundleManager::SetAssetBundleResident(const std::string& assetbundleName, bool resident) {
  // Works on the name alone, so a bundle can be marked before it is loaded. Residency isn't a
  // reference; it makes UnloadAssetBundle refuse unless unloadResident is set.
  if (resident)
    assetbundleResident.insert(assetbundleName);
  else
    assetbundleResident.erase(assetbundleName);
}

bool AssetBundleManager::IsAssetBundleResident(const std::string& assetbundleName) const {
  return assetbundleResident.count(assetbundleName) != 0;
}

bool AssetBundleManager::IsAssetBundleLoaded(const std::string& assetbundleName) const {
  return assetbundlesCaching.count(assetbundleName) != 0;
}

// Null can mean no entry or the entry of a failed load; IsAssetBundleLoaded tells the two apart.
engine::Ref<engine::AssetBundle> AssetBundleManager::GetAssetBundleCache(const std::string& assetbundleName) const {
  auto it = assetbundlesCaching.find(assetbundleName);
  return it == assetbundlesCaching.end() ? nullptr : it->second;
}

// Forgets the entry without calling Unload or touching the count, unlike UnloadAssetBundle. For a
// failed load this lets CreateAssetBundleAsync request the bundle again.
void AssetBundleManager::RemoveAssetBundleCache(const std::string& assetbundleName) {
  assetbundlesCaching.erase(assetbundleName);
}

void AssetBundleManager::AddAssetBundleCache(const std::string& assetbundleName,
                                             engine::Ref<engine::AssetBundle> bundle) {
  assetbundlesCaching[assetbundleName] = std::move(bundle);
}

// True also for an asset cached as null; LoadAssetAsyncWithCallBack then delivers that null at
// once instead of loading again.
bool AssetBundleManager::IsAssetLoaded(const std::string& assetName) const {
  return assetsCaching.count(assetName) != 0;
}

engine::Ref<engine::Object> AssetBundleManager::GetAssetCache(const std::string& assetName) const {
  auto it = assetsCaching.find(assetName);
  return it == assetsCaching.end() ? nullptr : it->second;
}

void AssetBundleManager::AddAssetCache(const std::string& assetName, engine::Ref<engine::Object> asset) {
  assetsCaching[assetName] = std::move(asset);
}

// Caches an asset for each path the map lists under this bundle. Without a bundle entry or a map
// it does nothing; a repeated call loads the assets again and overwrites their entries.
void AssetBundleManager::AddAssetbundleAssetsCache(const std::string& assetbundleName) {
  if (!IsAssetBundleLoaded(assetbundleName) || !assetsPathMapping) return;
  engine::Ref<engine::AssetBundle> bundle = GetAssetBundleCache(assetbundleName);
  // Copied: loading may run engine code, and the path map must not change under the walk.
  const std::vector<std::string> paths = assetsPathMapping->GetAllAssetNames(assetbundleName);
  for (const std::string& path : paths) {
    // Stays null for a failed bundle and is cached all the same, so its paths count as loaded with
    // nothing in them.
    engine::Ref<engine::Object> asset;
    if (bundle) asset = bundle->LoadAsset(AssetBundleUtility::PackagePathToAssetsPath(path));
    AddAssetCache(path, std::move(asset));
  }
}

void AssetBundleManager::ClearAssetsCache() { assetsCaching.clear(); }

// Finds queued and started requests alike. A finished one has left webRequesting, so null doesn't
// mean the bundle wasn't requested.
std::shared_ptr<ResourceWebRequester> AssetBundleManager::GetAssetBundleAsyncCreater(
    const std::string& assetbundleName) const {
  auto it = webRequesting.find(assetbundleName);
  return it == webRequesting.end() ? nullptr : it->second;
}

// ---- reference counts -------------------------------------------------------

int32_t AssetBundleManager::GetReferenceCount(const std::string& assetbundleName) const {
  auto it = assetbundleRefCount.find(assetbundleName);
  return it == assetbundleRefCount.end() ? 0 : it->second;
}

int32_t AssetBundleManager::IncreaseReferenceCount(const std::string& assetbundleName) {
  int32_t count = GetReferenceCount(assetbundleName) + 1;
  assetbundleRefCount[assetbundleName] = count;
  return count;
}

// Counts of 0 or less leave the table, so it holds positive counts only. The result can be
// negative: a name without an entry gives 0 - 1 = -1, hence the <= 0 test in StepWebRequests.
int32_t AssetBundleManager::DecreaseReferenceCount(const std::string& assetbundleName) {
  int32_t count = GetReferenceCount(assetbundleName) - 1;
  if (count > 0)
    assetbundleRefCount[assetbundleName] = count;
  else
    assetbundleRefCount.erase(assetbundleName);
  return count;
}

// ---- loading ----------------------------------------------------------------

bool AssetBundleManager::CreateAssetBundleAsync(const std::string& assetbundleName) {
  // Allows one request per bundle at a time. A failed load keeps its empty cache entry, so it
  // isn't requested again while that entry stands.
  if (IsAssetBundleLoaded(assetbundleName) || webRequesting.count(assetbundleName) != 0) return false;
  std::shared_ptr<ResourceWebRequester> requester = ResourceWebRequester::Get();
  requester->Init(assetbundleName, AssetBundleUtility::GetAssetBundleFileUrl(assetbundleName), false);
  webRequesting[assetbundleName] = requester;
  webRequesterQueue.push_back(requester);
  // The request holds a reference of its own until StepWebRequests has put the bundle into the
  // cache.
  IncreaseReferenceCount(assetbundleName);
  return true;
}

// Returns before anything is loaded. Several loads of one bundle get a loader each but share the
// request, because CreateAssetBundleAsync refuses a second one.
std::shared_ptr<BaseAssetBundleAsyncLoader> AssetBundleManager::LoadAssetBundleAsync(
    const std::string& assetbundleName) {
  std::shared_ptr<AssetBundleAsyncLoader> loader = AssetBundleAsyncLoader::Get();
  prosessingAssetBundleAsyncLoader.push_back(loader);

  // Only the dependencies that get a request are awaited: an empty name or
  // the bundle itself would never arrive.
  std::optional<std::vector<std::string>> dependances;
  if (manifest) {
    dependances.emplace();
    for (const std::string& dependance : manifest->GetAllDependencies(assetbundleName)) {
      if (dependance.empty() || dependance == assetbundleName) continue;
      CreateAssetBundleAsync(dependance);
      IncreaseReferenceCount(dependance);
      dependances->push_back(dependance);
    }
  }
  loader->Init(assetbundleName, dependances ? &*dependances : nullptr);

  CreateAssetBundleAsync(assetbundleName);
  // This reference belongs to the loader and outlasts the request. For a bundle without references
  // or a cache entry, the count goes from 0 to 1 for the request and to 2 here; the finished
  // request takes it back to 1, so the bundle stays, and the finished loader to 0.
  IncreaseReferenceCount(assetbundleName);
  return loader;
}

bool AssetBundleManager::MapAssetPath(const std::string& assetPath, std::string& assetbundleName,
                                      std::string& assetName) const {
  // Without a map the outputs are cleared too, so a caller can't go on with old names.
  if (!assetsPathMapping) {
    assetbundleName.clear();
    assetName.clear();
    return false;
  }
  return assetsPathMapping->MapAssetPath(assetPath, assetbundleName, assetName);
}

// Returns null for a path that can't be mapped, and cb is then not called. The asset type has no
// effect.
std::shared_ptr<BaseAssetAsyncLoader> AssetBundleManager::LoadAssetAsyncWithCallBack(
    const std::string& assetPath, const engine::TypeInfo* /*assetType*/, AssetAsyncLoader::Callback cb) {
  std::string assetbundleName;
  std::string assetName;
  if (!MapAssetPath(assetPath, assetbundleName, assetName)) return nullptr;

  std::shared_ptr<AssetAsyncLoader> loader = AssetAsyncLoader::Get();
  prosessingAssetAsyncLoader.push_back(loader);
  // With a cached asset, cb runs inside Init, before the caller holds the returned loader.
  // Otherwise a bundle loader is made even if the bundle is cached; with its dependencies cached
  // as well, it finishes at its first step.
  if (IsAssetLoaded(assetName))
    loader->Init(assetName, GetAssetCache(assetName), std::move(cb));
  else
    loader->Init(assetName, LoadAssetBundleAsync(assetbundleName), std::move(cb));
  return loader;
}

std::shared_ptr<BaseAssetAsyncLoader> AssetBundleManager::LoadAssetAsync(const std::string& assetPath,
                                                                         const engine::TypeInfo* assetType) {
  return LoadAssetAsyncWithCallBack(assetPath, assetType, nullptr);
}

// ---- plain requests and downloads -------------------------------------------

std::shared_ptr<ResourceWebRequester> AssetBundleManager::NewPlainRequester(const std::string& key, std::string url) {
  std::shared_ptr<ResourceWebRequester> requester = ResourceWebRequester::Get();
  // The true makes this a noCache requester: its bundle stays out of the cache and StepWebRequests
  // won't dispose it. It is neither registered nor queued here.
  requester->Init(key, std::move(url), true);
  return requester;
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::QueuePlainRequest(const std::string& key,
                                                                            std::string url) {
  // Replacing the entry would orphan the first request: it would never
  // leave webRequesting's bookkeeping correctly, and its owner would wait on
  // a key that now names another request.
  if (webRequesting.count(key) != 0) {
    Logger::LogError("Request refused: {0} is already being requested", key);
    return nullptr;
  }
  // The bundle cache isn't consulted, so a bundle that is already loaded is fetched again. The
  // caller disposes the requester when finished with it.
  std::shared_ptr<ResourceWebRequester> requester = NewPlainRequester(key, std::move(url));
  webRequesting[key] = requester;
  webRequesterQueue.push_back(requester);
  return requester;
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::RequestAssetFileAsync(const std::string& filePath,
                                                                                bool streamingAssetsOnly) {
  // The file path is the key whichever place is read, so the two variants of one file can't be in
  // flight together.
  std::string url = streamingAssetsOnly ? AssetBundleUtility::GetStreamingAssetsFilePath(filePath)
                                        : AssetBundleUtility::GetAssetBundleFileUrl(filePath);
  return QueuePlainRequest(filePath, std::move(url));
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::RequestAssetBundleAsync(
    const std::string& assetbundleName) {
  return QueuePlainRequest(assetbundleName, AssetBundleUtility::GetAssetBundleFileUrl(assetbundleName));
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::DownloadWebResourceAsync(const std::string& url) {
  return QueuePlainRequest(url, url);
}

// The server address must be set even when ex_url replaces it. An absent ex_url gives the bare
// path, an empty one the server address plus the path, any other its own text plus the path. No
// separator is added: "base/" with "a.bin" gives "base/a.bin", but "base" gives "basea.bin".
std::optional<std::string> AssetBundleManager::DownloadFileUrl(const std::string& filePath,
                                                               const std::optional<std::string>& ex_url) {
  const std::string server = DownloadUrl();
  if (server.empty()) {
    Logger::LogError("You should set download url first!!!");
    return std::nullopt;
  }
  if (!ex_url) return filePath;
  return (ex_url->empty() ? server : *ex_url) + filePath;
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::DownloadAssetFileAsync(
    const std::string& filePath, const std::optional<std::string>& ex_url) {
  std::optional<std::string> url = DownloadFileUrl(filePath, ex_url);
  if (!url) return nullptr;
  // The path is the key, not the URL, so the same file from another ex_url is refused while the
  // first download runs.
  return QueuePlainRequest(filePath, std::move(*url));
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::DownloadAssetBundleAsync(
    const std::string& filePath, const std::optional<std::string>& ex_url) {
  return DownloadAssetFileAsync(filePath, ex_url);
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::NewDownloadAssetFileAsync(
    const std::string& filePath, const std::optional<std::string>& ex_url) {
  std::optional<std::string> url = DownloadFileUrl(filePath, ex_url);
  if (!url) return nullptr;
  // Not checked against running requests, so several for one path can exist at once. The manager's
  // Update doesn't step it; starting, stepping and disposing it are up to the caller.
  return NewPlainRequester(filePath, std::move(*url));
}

std::shared_ptr<ResourceWebRequester> AssetBundleManager::NewDownloadAssetBundleAsync(
    const std::string& filePath, const std::optional<std::string>& ex_url) {
  return NewDownloadAssetFileAsync(filePath, ex_url);
}

// ---- unloading --------------------------------------------------------------

bool AssetBundleManager::UnloadAssetBundle(const std::string& assetbundleName, bool unloadResident,
                                           bool unloadAllLoadedObjects) {
  if (GetReferenceCount(assetbundleName) > 0) return false;
  auto it = assetbundlesCaching.find(assetbundleName);
  // The empty entry of a failed load is refused too and stays in the cache.
  if (it == assetbundlesCaching.end() || !it->second) return false;
  if (IsAssetBundleResident(assetbundleName) && !unloadResident) return false;
  engine::Ref<engine::AssetBundle> bundle = std::move(it->second);
  // The entry goes before the dependencies are visited: that recursion changes the same map, and
  // bundles that depend on each other would otherwise recurse without end.
  assetbundlesCaching.erase(it);
  bundle->Unload(unloadAllLoadedObjects);
  UnloadAssetBundleDependencies(assetbundleName);
  return true;
}

void AssetBundleManager::UnloadAssetBundleDependencies(const std::string& assetbundleName) {
  if (!manifest) return;
  // Whatever flags the first bundle was unloaded with, resident dependencies stay and so do
  // objects loaded from them. Each one that is unloaded visits its own dependencies in turn.
  for (const std::string& dependance : manifest->GetAllDependencies(assetbundleName))
    if (!dependance.empty() && dependance != assetbundleName) UnloadAssetBundle(dependance, false, false);
}

bool AssetBundleManager::TryUnloadAssetBundle(const std::string& assetbundleName, bool unloadAllLoadedObjects) {
  if (GetReferenceCount(assetbundleName) > 0) return false;
  // Asking for one bundle by name overrides residency, hence the true.
  return UnloadAssetBundle(assetbundleName, true, unloadAllLoadedObjects);
}

void AssetBundleManager::UnloadUnusedAssetBundles(bool unloadResident, bool unloadAllLoadedObjects) {
  // Loaded bundles without references are the unused ones (a count that
  // falls to 0 leaves the table). Unloading one may leave its dependencies
  // unused, so sweep again while a pass unloaded something; each success
  // removes an entry, so this ends.
  bool unloaded = true;
  while (unloaded) {
    unloaded = false;
    // Names are gathered first because UnloadAssetBundle erases from the map being walked.
    std::vector<std::string> unused;
    for (const auto& [name, bundle] : assetbundlesCaching)
      if (GetReferenceCount(name) <= 0) unused.push_back(name);
    // A listed bundle may already have gone as a dependency of an earlier one, and empty or
    // resident entries can be refused; those return false and don't cause another pass.
    for (const std::string& name : unused)
      if (UnloadAssetBundle(name, unloadResident, unloadAllLoadedObjects)) unloaded = true;
  }
}

// ---- per-frame step ---------------------------------------------------------

void AssetBundleManager::Update() {
  // This order lets a load pass through in one call: a bundle cached by the first step is seen by
  // the bundle loaders, and what they cache by the asset loaders. Reversed, each stage would cost
  // another Update.
  StepWebRequests();
  StepAssetBundleLoaders();
  StepAssetLoaders();
}

void AssetBundleManager::StepWebRequests() {
  // Walked from the back so that removing a finished request leaves the lower indexes valid. The
  // index is tested again inside, since the list may have shrunk during an earlier pass.
  for (size_t i = prosessingWebRequester.size(); i-- > 0;) {
    if (i >= prosessingWebRequester.size()) continue;
    std::shared_ptr<ResourceWebRequester> requester = prosessingWebRequester[i];
    requester->Update();
    if (!requester->IsDone()) continue;
    EraseAt(prosessingWebRequester, i, requester);
    const std::string name = requester->assetbundleName;
    auto registered = webRequesting.find(name);
    // Only its own entry is removed; the key may stand for another requester.
    if (registered != webRequesting.end() && registered->second == requester) webRequesting.erase(registered);
    if (!requester->noCache) {
      // Cached before the reference is dropped, since UnloadAssetBundle needs the entry. If the
      // request held the last reference, no loader waits for the bundle and it is unloaded at once
      // unless resident.
      AddAssetBundleCache(name, requester->assetbundle());
      if (DecreaseReferenceCount(name) <= 0) UnloadAssetBundle(name, false, false);
      requester->Dispose();
    }
  }
  // Runs after finished requests have left, so freed slots are filled in the same step, oldest
  // request first. A request started here gets its first Update in the next call.
  while (static_cast<int>(prosessingWebRequester.size()) < MAX_ASSETBUNDLE_CREATE_NUM &&
         !webRequesterQueue.empty()) {
    std::shared_ptr<ResourceWebRequester> requester = std::move(webRequesterQueue.front());
    webRequesterQueue.pop_front();
    requester->Start();
    prosessingWebRequester.push_back(std::move(requester));
  }
}

void AssetBundleManager::StepAssetBundleLoaders() {
  for (size_t i = prosessingAssetBundleAsyncLoader.size(); i-- > 0;) {
    if (i >= prosessingAssetBundleAsyncLoader.size()) continue;
    std::shared_ptr<AssetBundleAsyncLoader> loader = prosessingAssetBundleAsyncLoader[i];
    loader->Update();
    if (!loader->IsDone()) continue;
    // Drops the reference LoadAssetBundleAsync took for the loader. At 0 the bundle still stays
    // cached until an unload call, and disposing the loader is left to its owner.
    DecreaseReferenceCount(loader->assetbundleName);
    EraseAt(prosessingAssetBundleAsyncLoader, i, loader);
  }
}

void AssetBundleManager::StepAssetLoaders() {
  for (size_t i = prosessingAssetAsyncLoader.size(); i-- > 0;) {
    if (i >= prosessingAssetAsyncLoader.size()) continue;
    std::shared_ptr<AssetAsyncLoader> loader = prosessingAssetAsyncLoader[i];
    // May run the asset's callback, which can start further loads. Those are appended behind index
    // i and are first stepped in the next Update.
    loader->Update();
    if (!loader->IsDone()) continue;
    EraseAt(prosessingAssetAsyncLoader, i, loader);
  }
}

}  // namespace AssetBundles

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using AssetBundles::AssetBundleManager;
  using Requester = std::shared_ptr<ResourceWebRequester>;
  // A nil ex_url is no ex_url: the URL is the bare file path.
  auto exUrl = [](const Value& v) -> std::optional<std::string> {
    if (v.IsNil()) return std::nullopt;
    // An empty string stays a value, which DownloadFileUrl turns into the server address.
    return v.AsString();
  };
  ClassBuilder<AssetBundleManager>("AssetBundles", "AssetBundleManager")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return AssetBundleManager::Instance(); })
      .Constant("MAX_ASSETBUNDLE_CREATE_NUM", AssetBundleManager::MAX_ASSETBUNDLE_CREATE_NUM)
      .StaticProperty("ManifestBundleName", [] { return AssetBundleManager::ManifestBundleName(); },
                      [](const std::string& name) { AssetBundleManager::SetManifestBundleName(name); })
      .StaticProperty("DownloadUrl", [] { return AssetBundleManager::DownloadUrl(); })
      .Property("curManifest", &AssetBundleManager::curManifest)
      .Property("IsProsessRunning", &AssetBundleManager::IsProsessRunning)
      .Method("Initialize", &AssetBundleManager::Initialize)
      .Method("Cleanup", &AssetBundleManager::Cleanup)
      .Field("local_res_map", &AssetBundleManager::local_res_map)
      .Field("host_res_map", &AssetBundleManager::host_res_map)
      .Method("SetAssetBundleResident", &AssetBundleManager::SetAssetBundleResident, {"assetbundleName", "resident"})
      .Method("IsAssetBundleResident", &AssetBundleManager::IsAssetBundleResident, {"assetbundleName"})
      .Method("IsAssetBundleLoaded", &AssetBundleManager::IsAssetBundleLoaded, {"assetbundleName"})
      .Method("GetAssetBundleCache", &AssetBundleManager::GetAssetBundleCache, {"assetbundleName"})
      .Method("IsAssetLoaded", &AssetBundleManager::IsAssetLoaded, {"assetName"})
      .Method("GetAssetCache", &AssetBundleManager::GetAssetCache, {"assetName"})
      .Method("AddAssetCache", &AssetBundleManager::AddAssetCache, {"assetName", "asset"})
      .Method("AddAssetbundleAssetsCache", &AssetBundleManager::AddAssetbundleAssetsCache, {"assetbundleName"})
      .Method("ClearAssetsCache", &AssetBundleManager::ClearAssetsCache)
      .Method("GetAssetBundleAsyncCreater", &AssetBundleManager::GetAssetBundleAsyncCreater, {"assetbundleName"})
      .Method("LoadAssetBundleAsync", &AssetBundleManager::LoadAssetBundleAsync, {"assetbundleName"})
      .Method("MapAssetPath", &AssetBundleManager::MapAssetPath, {"assetPath", "assetbundleName", "assetName"})
      .Method("LoadAssetAsyncWithCallBack", &AssetBundleManager::LoadAssetAsyncWithCallBack,
              {"assetPath", Arg("assetType", Value()), Arg("cb", Value())})
      .Method("LoadAssetAsync", &AssetBundleManager::LoadAssetAsync, {"assetPath", Arg("assetType", Value())})
      .Method("RequestAssetFileAsync", &AssetBundleManager::RequestAssetFileAsync,
              {"filePath", Arg("streamingAssetsOnly", false)})
      .Method("RequestAssetBundleAsync", &AssetBundleManager::RequestAssetBundleAsync, {"assetbundleName"})
      .Method("DownloadWebResourceAsync", &AssetBundleManager::DownloadWebResourceAsync, {"url"})
      .Method("DownloadAssetFileAsync",
              [exUrl](AssetBundleManager& m, const std::string& filePath, const Value& ex) -> Requester {
                return m.DownloadAssetFileAsync(filePath, exUrl(ex));
              },
              {"filePath", "ex_url"})
      .Method("DownloadAssetBundleAsync",
              [exUrl](AssetBundleManager& m, const std::string& filePath, const Value& ex) -> Requester {
                return m.DownloadAssetBundleAsync(filePath, exUrl(ex));
              },
              {"filePath", "ex_url"})
      .Method("NewDownloadAssetFileAsync",
              [exUrl](AssetBundleManager& m, const std::string& filePath, const Value& ex) -> Requester {
                // The script receives a requester that isn't in the manager's queue and must run
                // it itself.
                return m.NewDownloadAssetFileAsync(filePath, exUrl(ex));
              },
              {"filePath", "ex_url"})
      .Method("NewDownloadAssetBundleAsync",
              [exUrl](AssetBundleManager& m, const std::string& filePath, const Value& ex) -> Requester {
                return m.NewDownloadAssetBundleAsync(filePath, exUrl(ex));
              },
              {"filePath", "ex_url"})
      .Method("UnloadAssetBundleDependencies", &AssetBundleManager::UnloadAssetBundleDependencies,
              {"assetbundleName"})
      .Method("TryUnloadAssetBundle", &AssetBundleManager::TryUnloadAssetBundle,
              {"assetbundleName", Arg("unloadAllLoadedObjects", false)})
      .Method("UnloadUnusedAssetBundles", &AssetBundleManager::UnloadUnusedAssetBundles,
              {Arg("unloadResident", false), Arg("unloadAllLoadedObjects", false)});
}
