/*
 * Turns atlas text and skeleton JSON into engine objects. AtlasAsset::Create parses the text, then
 * binds textures and materials to its pages, and hands out an asset only when both steps succeed.
 * SkeletonDataAsset reads lazily: GetSkeletonData passes the JSON and the usable atlases to
 * SkeletonJson::Read and remembers either the data or the failure. Changed fields have no effect
 * until Clear drops that memory.
 */
#include "engine/skeleton/SkeletonDataAsset.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/skeleton/SkeletonJson.h"

namespace engine {

Ref<AtlasAsset> AtlasAsset::Create(std::string_view atlasText, const TextureLoader& textures,
                                   const Material* materialTemplate, std::string name) {
  std::string error;
  auto atlas = Atlas::Parse(atlasText, error);
  // Bind runs only on a parsed atlas, so `error` holds the message of whichever step failed.
  // Without a loader, each page is given an empty texture Ref.
  if (!atlas || !atlas->Bind([&](const std::string& page) { return textures ? textures(page) : Ref<Texture2D>(); },
                             materialTemplate, error)) {
    Debug::LogError(Format("{0} ({1})", error, name));
    return {};
  }
  Ref<AtlasAsset> asset(new AtlasAsset(std::move(name)));
  asset->atlas_ = std::move(atlas);
  return asset;
}

Material* AtlasAsset::PrimaryMaterial() const {
  if (!atlas_ || atlas_->pages().empty()) return nullptr;
  return atlas_->pages().front()->material.get();
}

SkeletonData* SkeletonDataAsset::GetSkeletonData(bool quiet) {
  if (data_) return data_.get();
  if (!failed_) {
    std::vector<const Atlas*> atlases;
    // Empty Refs and assets without an atlas are skipped; if none remain, the reader gives
    // attachments no region.
    for (const auto& a : atlasAssets)
      if (a && a->atlas()) atlases.push_back(a->atlas().get());
    data_ = SkeletonJson::Read(skeletonJSON, atlases, scale, name(), error_);
    failed_ = !data_;
  }
  // A remembered failure isn't read again, but every call that isn't quiet logs its line.
  if (failed_ && !quiet) Debug::LogError(error_);
  return data_.get();
}

void SkeletonDataAsset::Clear() {
  // Drops only this asset's Ref; skeletons holding their own keep the old data.
  data_ = {};
  failed_ = false;
  error_.clear();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AtlasAsset>("engine", "AtlasAsset")
      .Base<Object>()
      .NoFactory()
      // Scripts hand one texture, used for every page the text names.
      .StaticMethod("Create",
                    [](std::string text, Texture2D* texture, std::string name) {
                      Ref<Texture2D> page(texture);
                      return AtlasAsset::Create(text, [page](const std::string&) { return page; }, nullptr,
                                                std::move(name));
                    },
                    {"atlasText", "texture", Arg("name", std::string("atlas"))})
      .Method("PrimaryMaterial", &AtlasAsset::PrimaryMaterial);
  ClassBuilder<SkeletonDataAsset>("engine", "SkeletonDataAsset")
      .Base<Object>()
      .Constructor([] { return MakeRef<SkeletonDataAsset>(); })
      .Field("skeletonJSON", &SkeletonDataAsset::skeletonJSON)
      .Field("atlasAssets", &SkeletonDataAsset::atlasAssets)
      .Field("scale", &SkeletonDataAsset::scale)
      .Field("defaultMix", &SkeletonDataAsset::defaultMix)
      .Method("GetSkeletonData", [](SkeletonDataAsset& a, bool quiet) { return a.GetSkeletonData(quiet); },
              {Arg("quiet", false)})
      .Method("Clear", &SkeletonDataAsset::Clear);
}
