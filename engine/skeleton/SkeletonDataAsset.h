#pragma once
// AtlasAsset and SkeletonDataAsset: the content a skeletal-animation
// component draws from. An atlas asset is an atlas text with its page
// textures and one material per page; a data asset is the skeleton JSON,
// the atlas assets whose regions it uses, and the scale from the file's
// units to the skeleton's (0.01 by default: editors work in pixels).
//
// The data is read on first use and kept; a failed read logs its one error
// line (unless asked to stay quiet) and yields none until the asset changes.
//
// Ownership: engine objects (Ref); components keep Refs to them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"

namespace engine {

class AtlasAsset : public Object {
 public:
  using TextureLoader = std::function<Ref<Texture2D>(const std::string& pageName)>;
  // None, with one error line, if the text or a page's texture is bad.
  // `materialTemplate` (may be null) gives the pages' materials their shader
  // and properties.
  static Ref<AtlasAsset> Create(std::string_view atlasText, const TextureLoader& textures,
                                const Material* materialTemplate, std::string name);

  const std::shared_ptr<Atlas>& atlas() const { return atlas_; }
  // The first page's material; none without pages.
  Material* PrimaryMaterial() const;

 private:
  explicit AtlasAsset(std::string name) : Object(std::move(name)) {}
  std::shared_ptr<Atlas> atlas_;
};

class SkeletonDataAsset : public Object {
 public:
  explicit SkeletonDataAsset(std::string name = {}) : Object(std::move(name)) {}

  std::string skeletonJSON;
  std::vector<Ref<AtlasAsset>> atlasAssets;
  float scale = 0.01f;
  // Mix durations the components' animation states start with.
  float defaultMix = 0.2f;

  // The data, read on first call; none if it can't be read (`quiet`: without the error line).
  SkeletonData* GetSkeletonData(bool quiet = false);
  // Forgets the data read, so the next call reads the fields again.
  void Clear();

 private:
  Ref<SkeletonData> data_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace engine
