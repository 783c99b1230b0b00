#pragma once
// The ".assetbundle" container: layout, limits and the validating reader.
//
// All integers are little-endian. Offsets and sizes are in bytes.
//
// Header (48 bytes, at offset 0):
//   offset size  field
//   0      8     magic "TOLVABND" (54 4F 4C 56 41 42 4E 44)
//   8      4     u32 format version, 1 or 2
//   12     4     u32 entry count
//   16     8     u64 index offset (from the start of the file)
//   24     8     u64 index size
//   32     8     u64 payload offset (from the start of the file)
//   40     8     u64 payload size
//
// Index (entry count entries, back to back, filling the index exactly).
// Version 1:
//   offset   size  field
//   0        2     u16 path length L, 1..kMaxPathBytes
//   2        L     asset path, UTF-8, no control characters, e.g.
//                  "Assets/AssetsPackage/UI/Login.png"; unique in the bundle
//   2+L      1     u8 asset type (AssetType)
//   3+L      8     u64 data offset, from the start of the payload
//   11+L     8     u64 data size
// Version 2 adds a flags byte and the stored size:
//   0        2     u16 path length L
//   2        L     asset path
//   2+L      1     u8 asset type
//   3+L      1     u8 flags: bit 0 set = the data is one zstd frame (with its
//                  content size and checksum); no other bit is defined
//   4+L      8     u64 data offset, from the start of the payload
//   12+L     8     u64 stored size: the bytes the entry takes in the payload
//   20+L     8     u64 size: the entry's bytes once decompressed, at most
//                  kMaxEntrySize; equal to the stored size for a raw entry
//
// Payload: the entries' stored bytes. Each entry's range lies inside the
// payload. Index and payload each lie after the header and inside the file,
// do not overlap, and the file ends where the later of the two ends.
//
// The writer (BundleWriter) puts the index right after the header and the
// payload right after the index, entries sorted by path (byte order), data in
// index order without gaps, so equal input gives equal bytes; it writes
// version 1 when no entry is compressed (the bytes of bundles made before
// compression existed) and version 2 otherwise. The reader accepts any layout
// that obeys the rules above. A compressed entry's frame header is checked at
// Read (a data frame whose content size equals the index's); that one frame
// fills the stored size exactly, and its content, are checked when it is
// decompressed.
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
  bool compressed = false;  // the stored bytes are one zstd frame
  uint64_t offset = 0;      // from the start of the payload
  uint64_t storedSize = 0;  // bytes in the payload
  uint64_t size = 0;        // bytes once decompressed (storedSize for a raw entry)
};

// The file's bytes differ from the buffer holding them at these positions:
// a reader sees `value` at `offset` (from the start of the file). Lets a
// bundle be read straight from a buffer that a light transformation left
// almost unchanged, without copying the buffer. Sorted by offset.
struct ByteOverride {
  uint64_t offset = 0;
  uint8_t value = 0;
};

struct BundleIndex {
  uint64_t payloadOffset = 0;  // from the start of the file
  uint64_t payloadSize = 0;
  std::vector<BundleEntry> entries;  // in index order
};

class BundleFormat {
 public:
  static constexpr char kMagic[8] = {'T', 'O', 'L', 'V', 'A', 'B', 'N', 'D'};
  static constexpr uint32_t kVersion1 = 1;
  static constexpr uint32_t kVersion2 = 2;
  static constexpr uint8_t kFlagCompressed = 1;
  static constexpr size_t kHeaderSize = 48;
  static constexpr size_t kMaxPathBytes = 1024;
  // Far more assets than any bundle holds; bounds the index a reader builds.
  static constexpr uint32_t kMaxEntries = 1u << 20;
  // Fixed part of an index entry (length, type, [flags,] offset, [stored
  // size,] size) and the smallest whole entry (a one-byte path).
  static constexpr size_t kEntryFixedSize = 2 + 1 + 8 + 8;
  static constexpr size_t kEntryFixedSizeV2 = 2 + 1 + 1 + 8 + 8 + 8;
  static constexpr size_t kMinEntrySize = kEntryFixedSize + 1;
  // The most a compressed entry may claim to decompress to: a damaged index
  // must not make a load allocate without bound.
  static constexpr uint64_t kMaxEntrySize = 1ull << 30;

  // Reads and checks the header and the index of `file` (the payload is not
  // touched). On any damage returns nothing and sets `error` to one line
  // naming the first fault found.
  // `overrides` (sorted by offset) are applied to what is read.
  static std::optional<BundleIndex> Read(std::span<const uint8_t> file, std::string& error,
                                         std::span<const ByteOverride> overrides = {});

  // Decompresses a compressed entry's stored bytes into exactly `size`
  // bytes; nothing, with `error` set, when the frame is damaged, fails its
  // checksum or yields another size.
  static std::optional<std::vector<uint8_t>> Decompress(std::span<const uint8_t> stored, uint64_t size,
                                                        std::string& error);
  // One zstd frame of `data` at `level` (1..22), with content size and
  // checksum; empty on failure.
  static std::vector<uint8_t> Compress(std::span<const uint8_t> data, int level);

  // Copies `file[offset, offset + size)` into `out` with the overrides that
  // fall inside applied.
  static void CopyRange(std::span<const uint8_t> file, uint64_t offset, uint64_t size,
                        std::span<const ByteOverride> overrides, std::vector<uint8_t>& out);
  // True if any override falls inside [offset, offset + size).
  static bool Overridden(std::span<const ByteOverride> overrides, uint64_t offset, uint64_t size);

  // True if `path` may name an entry; otherwise sets `error` to the reason.
  static bool CheckAssetPath(std::string_view path, std::string& error);
};

}  // namespace engine
