/*
 * Loads a loader's picture as a texture through the asset bundle manager and reports the result to
 * the GLoader base. LoadExternal starts the request and OnAssetLoaded takes the answer, which may
 * come after the url has changed or the loader is gone. The answer therefore carries the url it
 * was asked for and reaches the loader only through self_, which is nulled on destruction.
 */
#include "src/ui/MyGLoader.h"

#include <exception>

#include "engine/assets/Texture2D.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/toolkit/ToolkitTexture.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"

MyGLoader::MyGLoader() : self_(std::make_shared<MyGLoader*>(this)) {}

MyGLoader::~MyGLoader() { *self_ = nullptr; }

void MyGLoader::DisposeFinishedLoad() {
  // A load still running is let go, not disposed: the manager still steps it
  // and its answer is dropped as stale.
  if (pendingLoad_ && pendingLoad_->IsDone()) pendingLoad_->Dispose();
  pendingLoad_.reset();
}

void MyGLoader::LoadExternal() {
  const std::string requested = url();
  if (requested.empty()) return;
  DisposeFinishedLoad();
  // The callback holds a weak reference to the shared cell and not `this`, so it can outlive the
  // loader.
  std::weak_ptr<MyGLoader*> self = self_;
  auto load = AssetBundles::AssetBundleManager::Instance()->LoadAssetAsyncWithCallBack(
      requested, engine::TypeOf<engine::Texture2D>(), [self, requested](engine::Ref<engine::Object> asset) {
        std::shared_ptr<MyGLoader*> owner = self.lock();
        OnAssetLoaded(owner ? *owner : nullptr, requested, asset);
      });
  if (!load) {
    // The path is not in the map: no answer will ever come.
    OnAssetLoaded(this, requested, nullptr);
    return;
  }
  // The url may have changed or the loader been destroyed during the call above; the load is then
  // not kept.
  if (!IsDestroyed() && url() == requested) pendingLoad_ = std::move(load);
}

void MyGLoader::OnAssetLoaded(MyGLoader* owner, const std::string& requested,
                              const engine::Ref<engine::Object>& asset) {
  try {
    const bool current = owner && !owner->IsDestroyed() && owner->url() == requested;
    engine::Ref<engine::Texture2D> texture = asset.As<engine::Texture2D>();
    if (current && texture) {
      owner->onExternalLoadSuccess(engine::MakeRef<engine::ToolkitTexture>(texture));
      return;
    }
    // A missing texture is logged even for an outdated request, but only the current one shows the
    // error sign.
    if (!texture) {
      if (current) {
        owner->showErrorSign = true;
        owner->onExternalLoadFailed();
      }
      Logger::LogError("ImgUrl {0} can not found!", requested);
    }
  } catch (const std::exception& e) {
    Logger::LogError(std::string(e.what()) + ":url -> " + requested);
  }
}

void MyGLoader::FreeExternal(engine::ToolkitTexture* texture) {
  if (texture) texture->ReleaseUse();
}

// The cell is cleared first, so an answer that arrives during the teardown below finds no owner.
void MyGLoader::OnObjectDestroy() {
  *self_ = nullptr;
  engine::GLoader::OnObjectDestroy();
  DisposeFinishedLoad();
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MyGLoader>("", "MyGLoader").Base<GLoader>().Constructor([] { return MakeRef<MyGLoader>(); });
}
