#pragma once
// MyGLoader: the program's image loader for the UI toolkit. An external URL
// is an asset path that the bundle manager loads as a texture.
//
// A result belongs to the URL it was asked for: if the URL has changed by the
// time it arrives, or the loader was disposed, it is dropped and the loader
// is left alone (a missing image is still logged). A missing asset, or one
// that is not a texture, shows the error sign and logs
// "ImgUrl {0} can not found!" with the asked-for URL; so does a path the
// bundle manager cannot map, whose load never starts.
//
// Textures: each delivered texture is wrapped in its own ToolkitTexture holding one
// use, given back by FreeExternal when the URL changes or the loader goes.
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/toolkit/GLoader.h"

class BaseAssetAsyncLoader;

class MyGLoader : public engine::GLoader {
 public:
  MyGLoader();
  ~MyGLoader() override;

 protected:
  void LoadExternal() override;
  void FreeExternal(engine::ToolkitTexture* texture) override;
  void OnObjectDestroy() override;

 private:
  // What the bundle manager's answer for `requested` does to `owner` (null
  // once the loader is gone).
  static void OnAssetLoaded(MyGLoader* owner, const std::string& requested, const engine::Ref<engine::Object>& asset);
  void DisposeFinishedLoad();

  // Names this loader to pending answers without keeping it alive (a strong
  // reference from the manager's loader back to this one would be a cycle);
  // emptied when the loader is disposed or freed.
  std::shared_ptr<MyGLoader*> self_;

  // The bundle manager's loader of the latest request; returned to its pool
  // once done and no longer needed.
  std::shared_ptr<BaseAssetAsyncLoader> pendingLoad_;
};
