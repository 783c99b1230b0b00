#pragma once
// The ".assetbundle" container: layout, limits and the validating reader.
//
// All integers are little-endian. Offsets and sizes are in bytes.
//
// Header (48 bytes, at offset 0):
//   offset size  field
//   0      8     magic "TOLVABND" (54 4F 4C 56 41 42 4E 44)
//   8      4     u32 format version, 1
//   12     4     u32 entry count
//   16     8     u64 index offset (from the start of the file)
//   24     8     u64 index size
//   32     8     u64 payload offset (from the start of the file)
//   40     8     u64 payload size
//
// Index (entry count entries, back to back, filling the index exactly):
//   offset   size  field
//   0        2     u16 path length L, 1..kMaxPathBytes
//   2        L     asset path, UTF-8, no control characters, e.g.
//                  "Assets/AssetsPackage/UI/Login.png"; unique in the bundle
//   2+L      1     u8 asset type (AssetType)
//   3+L      8     u64 data offset, from the start of the payload
//   11+L     8     u64 data size
//
// Payload: the entries' bytes. Each entry's range lies inside the payload.
// Index and payload each lie after the header and inside the file, do not
// overlap, and the file ends where the later of the two ends.
//
// The writer (BundleWriter) puts the index right after the header and the
// payload right after the index, entries sorted by path (byte order), data in
// index order without gaps, so equal input gives equal bytes. The reader
// accepts any layout that obeys the rules above.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/AssetType.h"

namespace engine {

struct BundleEntry {
  std::string path;
  AssetType type = AssetType::TextAsset;
  uint64_t offset = 0;  // from the start of the payload
  uint64_t size = 0;
};

struct BundleIndex {
  uint64_t payloadOffset = 0;  // from the start of the file
  uint64_t payloadSize = 0;
  std::vector<BundleEntry> entries;  // in index order
};

class BundleFormat {
 public:
  static constexpr char kMagic[8] = {'T', 'O', 'L', 'V', 'A', 'B', 'N', 'D'};
  static constexpr uint32_t kVersion = 1;
  static constexpr size_t kHeaderSize = 48;
  static constexpr size_t kMaxPathBytes = 1024;
  // Far more assets than any bundle holds; bounds the index a reader builds.
  static constexpr uint32_t kMaxEntries = 1u << 20;
  // Fixed part of an index entry (length, type, offset, size) and the
  // smallest whole entry (a one-byte path).
  static constexpr size_t kEntryFixedSize = 2 + 1 + 8 + 8;
  static constexpr size_t kMinEntrySize = kEntryFixedSize + 1;

  // Reads and checks the header and the index of `file` (the payload is not
  // touched). On any damage returns nothing and sets `error` to one line
  // naming the first fault found.
  static std::optional<BundleIndex> Read(std::span<const uint8_t> file, std::string& error);

  // True if `path` may name an entry; otherwise sets `error` to the reason.
  static bool CheckAssetPath(std::string_view path, std::string& error);
};

}  // namespace engine
