// Feeds arbitrary bytes to the patch index reader and the patch applier.
//
// The first byte picks the route: even gives the rest to PatchIndex::Parse
// as a downloaded "patches.txt"; odd applies the rest as a patch to a fixed
// base, asking for the size the forged frame states when it is small.
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/platform/BinaryPatch.h"
#include "src/update/PatchIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  std::string error;
  if (data[0] % 2 == 0) {
    PatchIndex index;
    if (PatchIndex::Parse(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), index, error)) {
      for (const PatchItem& item : index.items) index.Find(item.name, item.baseMd5);
      PatchIndex again;
      if (!PatchIndex::Parse(index.Text(), again, error) || again.Text() != index.Text()) __builtin_trap();
    }
    return 0;
  }
  static const std::vector<uint8_t> base = [] {
    std::vector<uint8_t> b(64 * 1024);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return b;
  }();
  const unsigned long long stated = ZSTD_getFrameContentSize(rest.data(), rest.size());
  const uint64_t target = stated <= (1u << 20) ? stated : 1000;
  auto out = BinaryPatch::Apply(base, rest, target, error);
  if (out && out->size() != target) __builtin_trap();
  return 0;
}
