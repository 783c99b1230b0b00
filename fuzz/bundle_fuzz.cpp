// Feeds arbitrary bytes to the bundle loader and every asset decoder.
//
// The first byte picks the route: 0 gives the rest to the loader as a whole
// bundle file; 1..6 wraps the rest as the payload of one entry of that asset
// type in a well-formed bundle, so the decoders (PNG, sound, JSON) see the
// bytes too; 7 makes the rest the stored bytes of a compressed entry (format
// version 2), its index sizes taken from the bytes' own frame header when
// they have one, so the decompressor sees forged frames; 8 reads the rest as
// a whole file through byte overrides at every power-of-two position, the
// way scrambled bundles are read. Either way every asset is loaded and the
// bundle unloaded.
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/log/LogHub.h"

namespace {

template <typename T>
void PutLE(std::vector<uint8_t>& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

// A version-2 bundle of one compressed text entry holding `stored`.
std::vector<uint8_t> CompressedEntryBundle(std::span<const uint8_t> stored) {
  const unsigned long long stated = ZSTD_getFrameContentSize(stored.data(), stored.size());
  // Kept small so one input never asks for much memory.
  const uint64_t size = stated <= (1u << 20) ? stated : stored.size() * 3;
  const std::string path = "Assets/AssetsPackage/fuzz.lua.bytes";
  std::vector<uint8_t> index;
  PutLE<uint16_t>(index, static_cast<uint16_t>(path.size()));
  index.insert(index.end(), path.begin(), path.end());
  PutLE<uint8_t>(index, 1);
  PutLE<uint8_t>(index, engine::BundleFormat::kFlagCompressed);
  PutLE<uint64_t>(index, 0);
  PutLE<uint64_t>(index, stored.size());
  PutLE<uint64_t>(index, size);
  std::vector<uint8_t> out = {'T', 'O', 'L', 'V', 'A', 'B', 'N', 'D'};
  PutLE<uint32_t>(out, engine::BundleFormat::kVersion2);
  PutLE<uint32_t>(out, 1);
  PutLE<uint64_t>(out, engine::BundleFormat::kHeaderSize);
  PutLE<uint64_t>(out, index.size());
  PutLE<uint64_t>(out, engine::BundleFormat::kHeaderSize + index.size());
  PutLE<uint64_t>(out, stored.size());
  out.insert(out.end(), index.begin(), index.end());
  out.insert(out.end(), stored.begin(), stored.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::LogHub::Get().SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const uint8_t route = data[0] % 9;
  const std::span<const uint8_t> rest(data + 1, size - 1);

  engine::Ref<engine::AssetBundle> bundle;
  if (route == 0) {
    bundle = engine::AssetBundle::LoadFromMemory(rest, "fuzz.assetbundle");
  } else if (route == 7) {
    bundle = engine::AssetBundle::LoadFromMemory(CompressedEntryBundle(rest), "fuzz.assetbundle");
  } else if (route == 8) {
    auto held = std::make_shared<const std::vector<uint8_t>>(rest.begin(), rest.end());
    std::vector<engine::ByteOverride> overrides;
    for (uint64_t p = 1; p < held->size(); p *= 2) overrides.push_back({p, static_cast<uint8_t>((*held)[p] ^ 0x5A)});
    bundle = engine::AssetBundle::LoadFromBuffer(held, *held, std::move(overrides), "fuzz.assetbundle");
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
