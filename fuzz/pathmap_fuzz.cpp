// The asset path map is read from a downloaded bundle: any text must parse
// without a crash and leave the three lookups consistent with each other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/assets/AssetsPathMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  AssetsPathMapping map;
  map.Initialize(text);

  if (map.assetbundleLookup.size() != map.pathLookup.size()) std::abort();
  size_t listed = 0;
  for (const auto& [bundle, paths] : map.assetsLookup) {
    listed += paths.size();
    if (&map.GetAllAssetNames(bundle) != &paths) std::abort();
    for (const auto& path : paths)
      if (map.GetAssetBundleName(path) != bundle) std::abort();
  }
  if (listed != map.pathLookup.size()) std::abort();
  for (const auto& [path, item] : map.pathLookup) {
    std::string bundle, asset;
    if (!map.MapAssetPath(path, bundle, asset) || asset != path || bundle != item.assetbundleName) std::abort();
  }
  if (!map.GetAllAssetNames("\n").empty() || !map.emptyList.empty()) std::abort();
  return 0;
}
