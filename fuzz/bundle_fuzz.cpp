// Feeds arbitrary bytes to the bundle loader and every asset decoder.
//
// The first byte picks the route: 0 gives the rest to the loader as a whole
// bundle file; 1..6 wraps the rest as the payload of one entry of that asset
// type in a well-formed bundle, so the decoders (PNG, sound, JSON) see the
// bytes too. Either way every asset is loaded and the bundle unloaded.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/log/LogHub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::LogHub::Get().SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const uint8_t route = data[0] % 7;
  const std::span<const uint8_t> rest(data + 1, size - 1);

  engine::Ref<engine::AssetBundle> bundle;
  if (route == 0) {
    bundle = engine::AssetBundle::LoadFromMemory(rest, "fuzz.assetbundle");
  } else {
    engine::BundleWriter writer;
    const auto type = static_cast<engine::AssetType>(route);
    writer.Add("Assets/AssetsPackage/fuzz", type, std::vector<uint8_t>(rest.begin(), rest.end()));
    // A sprite's description may name this texture.
    if (type == engine::AssetType::Sprite)
      writer.Add("a.png", engine::AssetType::Texture2D, std::vector<uint8_t>(rest.begin(), rest.end()));
    bundle = engine::AssetBundle::LoadFromMemory(writer.Build(), "fuzz.assetbundle");
    if (!bundle) __builtin_trap();  // the writer's output must always load
  }
  if (!bundle) return 0;
  for (const auto& path : bundle->GetAllAssetNames()) bundle->Contains(path);
  bundle->LoadAllAssets();
  bundle->Unload(true);
  return 0;
}
