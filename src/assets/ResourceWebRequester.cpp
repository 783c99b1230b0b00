#include "src/assets/ResourceWebRequester.h"

#include <utility>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"
#include "src/assets/AssetBundleConfig.h"
#include "src/platform/PackTool.h"

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The bundle's name: the last segment of its URL, as the engine names bundles.
std::string LastSegment(const std::string& url) {
  size_t slash = url.find_last_of('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

}  // namespace

void ResourceWebRequester::Init(std::string name, std::string requestUrl, bool plain) {
  assetbundleName = std::move(name);
  url = std::move(requestUrl);
  noCache = plain;
  www = nullptr;
  isOver = false;
}

void ResourceWebRequester::Start() {
  // An empty URL (an unsafe file name was refused) still makes a request,
  // which fails with an error the owner can read.
  www = engine::WebRequest::Get(url);
  timeout = engine::Time::realtimeSinceStartup();
  if (!www) {
    isOver = true;
    return;
  }
  www->Send();
}

void ResourceWebRequester::Update() {
  if (isOver) return;
  if (!www) return;
  const std::string err = www->error();
  isOver = www->isDone() || !err.empty();
  // The engine's ordinary log, as it stands: the owner decides what a failure means.
  if (isOver && !err.empty()) engine::Debug::Log("WWWWWWWWWWWWWWWW" + url);
}

float ResourceWebRequester::Progress() const {
  if (isOver) return 1;
  if (!www) return 0;
  return www->downloadProgress();
}

std::string ResourceWebRequester::text() const { return www ? www->text() : std::string(); }

const std::vector<uint8_t>& ResourceWebRequester::bytes() const {
  static const std::vector<uint8_t> kNone;
  return www ? www->data() : kNone;
}

std::string ResourceWebRequester::error() const { return www ? www->error() : std::string(); }

engine::Ref<engine::AssetBundle> ResourceWebRequester::assetbundle() const {
  if (!www || !www->isDone() || !www->error().empty()) return nullptr;
  if (EndsWith(url, AssetBundleConfig::AssetBundleSuffix) && url.find("_uc_") == std::string::npos) {
    // The stored response stays as received (a second read must see the same
    // bytes) and is not copied either: the bundle reads it through the few
    // bytes the scrambler changed.
    const std::vector<uint8_t>& stored = www->data();
    return engine::AssetBundle::LoadFromBuffer(www, stored, PackTool::SimpleEncryptOverrides(stored), LastSegment(url));
  }
  return engine::AssetBundle::LoadFromWebRequest(*www);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ResourceWebRequester>("", "ResourceWebRequester")
      .Base<ResourceAsyncOperation>()
      .StaticMethod("Get", [] { return ResourceWebRequester::Get(); })
      .StaticMethod("Recycle", [](std::shared_ptr<ResourceWebRequester> r) { ResourceWebRequester::Recycle(r); },
                    {"creater"})
      .Method("Init", &ResourceWebRequester::Init, {"name", "url", Arg("noCache", false)})
      .Method("Start", &ResourceWebRequester::Start)
      .Field("isOver", &ResourceWebRequester::isOver)
      .Field("timeout", &ResourceWebRequester::timeout)
      .Field("dprogress", &ResourceWebRequester::dprogress)
      .Field("Sequence", &ResourceWebRequester::Sequence)
      .Field("noCache", &ResourceWebRequester::noCache)
      .Field("assetbundleName", &ResourceWebRequester::assetbundleName)
      .Field("url", &ResourceWebRequester::url)
      .Property("text", &ResourceWebRequester::text)
      .Property("bytes", [](const ResourceWebRequester& r) { return r.bytes(); })
      // nil rather than "" when there is no error, so scripts can test it.
      .Property("error",
                [](const ResourceWebRequester& r) -> Value {
                  std::string e = r.error();
                  return e.empty() ? Value() : Value(std::move(e));
                })
      .Property("assetbundle", &ResourceWebRequester::assetbundle);
}
