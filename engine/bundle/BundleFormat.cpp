/*
 * Reads and checks the header and index of a bundle file, and compresses and decompresses entry
 * data with zstd. Read works from the outside in: header, section ranges, entry count, then the
 * entries one by one, stopping at the first error. Each step relies on the ranges proved before
 * it, so the checks can't be reordered freely. Byte overrides are applied by CopyRange to copies
 * of the parts being read; the file's own bytes are not modified.
 */
#include "engine/bundle/BundleFormat.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "engine/bundle/EntryDecompressor.h"
#include "engine/core/Format.h"

namespace engine {

namespace {

// Bounds-checked little-endian reads over one section of the file.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t remaining() const { return bytes_.size() - pos_; }
  size_t position() const { return pos_; }

  bool ReadU8(uint8_t& v) { return ReadLE(v); }
  bool ReadU16(uint16_t& v) { return ReadLE(v); }
  bool ReadU32(uint32_t& v) { return ReadLE(v); }
  bool ReadU64(uint64_t& v) { return ReadLE(v); }
  // Gives a view into the section, not a copy, with no terminating zero. A failed read leaves the
  // position and `out` as they were.
  bool ReadBytes(size_t n, std::string_view& out) {
    if (n > remaining()) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  template <typename T>
  bool ReadLE(T& v) {
    if (sizeof(T) > remaining()) return false;
    uint64_t acc = 0;
    // Built from shifts, so neither the machine's byte order nor alignment matters: bytes 34 12
    // become 0x34 | 0x12 << 8 = 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i) acc |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    v = static_cast<T>(acc);
    pos_ += sizeof(T);
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// A range [offset, offset + size) inside [0, limit), without overflowing.
bool RangeInside(uint64_t offset, uint64_t size, uint64_t limit) {
  // The first test keeps limit - size from wrapping. With limit 100, size 10 and offset 2^64 - 5,
  // offset + size would wrap to 5 and look fine; here the offset is compared with 90 and refused.
  return size <= limit && offset <= limit - size;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    size_t extra;
    uint32_t cp;
    // C0 and C1 could only start overlong forms and F5 and above only values past U+10FFFF, so
    // they end in the last branch, as do stray continuation bytes 80 to BF.
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i is below the size here, so the subtraction can't wrap; the loop below then stays inside
    // the string.
    if (extra > s.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Two-byte forms need no overlong test because the lead byte starts at C2. E0 80 80 gives 0
    // and fails as overlong, ED A0 80 gives D800, a surrogate, and F4 90 80 80 gives 110000, which
    // is too large.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

bool BundleFormat::CheckAssetPath(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "empty asset path";
    return false;
  }
  if (path.size() > kMaxPathBytes) {
    error = Format("asset path of {0} bytes (at most {1})", path.size(), kMaxPathBytes);
    return false;
  }
  if (std::any_of(path.begin(), path.end(), [](char ch) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // non-ASCII paths would be taken for control characters.
        const auto c = static_cast<uint8_t>(ch);
        return c < 0x20 || c == 0x7F;
      })) {
    error = "asset path with a control character";
    return false;
  }
  if (!IsValidUtf8(path)) {
    error = "asset path is not UTF-8";
    return false;
  }
  return true;
}

// `overrides` must be sorted by offset, as the search is binary. The first override at or after
// `offset` decides: with overrides at 5 and 40, range 10 of size 20 finds 40, and 40 - 10 = 30 is
// not below 20, so the answer is no. Subtracting avoids the overflow offset + size could have.
bool BundleFormat::Overridden(std::span<const ByteOverride> overrides, uint64_t offset, uint64_t size) {
  auto it = std::lower_bound(overrides.begin(), overrides.end(), offset,
                             [](const ByteOverride& o, uint64_t at) { return o.offset < at; });
  return it != overrides.end() && it->offset - offset < size;
}

// The caller must have checked that the range lies in the file, since subspan doesn't. Earlier
// contents of `out` are replaced.
void BundleFormat::CopyRange(std::span<const uint8_t> file, uint64_t offset, uint64_t size,
                             std::span<const ByteOverride> overrides, std::vector<uint8_t>& out) {
  const auto from = file.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
  out.assign(from.begin(), from.end());
  auto it = std::lower_bound(overrides.begin(), overrides.end(), offset,
                             [](const ByteOverride& o, uint64_t at) { return o.offset < at; });
  // For offset 10 and size 4, an override at 12 sets out[2]. Of several at one offset, the last in
  // the list wins.
  for (; it != overrides.end() && it->offset - offset < size; ++it) out[static_cast<size_t>(it->offset - offset)] = it->value;
}

namespace {

// The first bytes of a compressed entry, enough for any zstd frame header.
constexpr size_t kFrameHeaderPeek = 18;

// Checks what the index says of a compressed entry against its frame header.
bool CheckFrameHeader(std::span<const uint8_t> file, uint64_t at, const BundleEntry& entry,
                      std::span<const ByteOverride> overrides, std::string& why) {
  std::vector<uint8_t> head;
  // `at` counts from the start of the file. The minimum keeps an entry shorter than the peek from
  // reading into whatever follows it.
  BundleFormat::CopyRange(file, at, std::min<uint64_t>(entry.storedSize, kFrameHeaderPeek), overrides, head);
  const unsigned long long content = ZSTD_getFrameContentSize(head.data(), head.size());
  // The size alone isn't enough: zstd reports 0 for a skippable frame, the same as for an empty
  // data frame.
  if (content == ZSTD_CONTENTSIZE_ERROR || !EntryDecompressor::IsDataFrame(head)) {
    why = "its data is not a zstd frame";
    return false;
  }
  // The unknown size is a huge marker value, so it gets its own message before the comparison
  // below would print it as a byte count.
  if (content == ZSTD_CONTENTSIZE_UNKNOWN) {
    why = "its zstd frame does not state its size";
    return false;
  }
  if (content != entry.size) {
    why = Format("its zstd frame holds {0} bytes, the index says {1}", content, entry.size);
    return false;
  }
  return true;
}

}  // namespace

std::optional<BundleIndex> BundleFormat::Read(std::span<const uint8_t> file, std::string& error,
                                              std::span<const ByteOverride> overrides) {
  if (file.size() < kHeaderSize) {
    error = Format("not a bundle: {0} bytes is shorter than the header", file.size());
    return std::nullopt;
  }
  std::vector<uint8_t> headerBytes;
  CopyRange(file, 0, kHeaderSize, overrides, headerBytes);
  if (std::memcmp(headerBytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a bundle: bad magic";
    return std::nullopt;
  }
  Cursor header(std::span<const uint8_t>(headerBytes).subspan(sizeof kMagic));
  uint32_t version = 0, count = 0;
  uint64_t indexOffset = 0, indexSize = 0, payloadOffset = 0, payloadSize = 0;
  // The results go untested because the header copy is complete. This needs kHeaderSize to cover
  // the magic plus 40 bytes: two 32-bit and four 64-bit fields.
  header.ReadU32(version);
  header.ReadU32(count);
  header.ReadU64(indexOffset);
  header.ReadU64(indexSize);
  header.ReadU64(payloadOffset);
  header.ReadU64(payloadSize);
  if (version != kVersion1 && version != kVersion2) {
    error = Format("unsupported bundle format version {0}", version);
    return std::nullopt;
  }
  const bool v2 = version == kVersion2;

  const uint64_t fileSize = file.size();
  if (indexOffset < kHeaderSize || !RangeInside(indexOffset, indexSize, fileSize)) {
    error = Format("index (offset {0}, size {1}) lies outside the file of {2} bytes", indexOffset,
                   indexSize, fileSize);
    return std::nullopt;
  }
  if (payloadOffset < kHeaderSize || !RangeInside(payloadOffset, payloadSize, fileSize)) {
    error = Format("payload (offset {0}, size {1}) lies outside the file of {2} bytes", payloadOffset,
                   payloadSize, fileSize);
    return std::nullopt;
  }
  // Neither sum can overflow, as both ranges were just shown to end within the file.
  const uint64_t indexEnd = indexOffset + indexSize;
  const uint64_t payloadEnd = payloadOffset + payloadSize;
  // Two ranges overlap when each ends after the other starts. An index at 100 to 200 and a payload
  // at 200 to 500 only touch, and pass; an empty section can't overlap.
  if (indexEnd > payloadOffset && payloadEnd > indexOffset && indexSize > 0 && payloadSize > 0) {
    error = "index and payload overlap";
    return std::nullopt;
  }
  // Refuses bytes appended after the last section. A gap between the sections is not an error.
  if (std::max(indexEnd, payloadEnd) != fileSize) {
    error = Format("file of {0} bytes does not end where its sections end ({1})", fileSize,
                   std::max(indexEnd, payloadEnd));
    return std::nullopt;
  }
  // Checked before anything is reserved, so a forged count costs nothing.
  if (count > kMaxEntries || static_cast<uint64_t>(count) * kMinEntrySize > indexSize) {
    error = Format("entry count {0} does not fit an index of {1} bytes", count, indexSize);
    return std::nullopt;
  }

  BundleIndex index;
  index.payloadOffset = payloadOffset;
  index.payloadSize = payloadSize;
  index.entries.reserve(count);
  // Views of the index bytes, which stay put during the loop. Views of entry.path would not do,
  // because a short string's characters move with the entry.
  std::unordered_set<std::string_view> seen;
  seen.reserve(count);
  // The index is small; only an overridden one is copied.
  std::vector<uint8_t> indexCopy;
  std::span<const uint8_t> indexBytes = file.subspan(static_cast<size_t>(indexOffset), static_cast<size_t>(indexSize));
  if (Overridden(overrides, indexOffset, indexSize)) {
    CopyRange(file, indexOffset, indexSize, overrides, indexCopy);
    indexBytes = indexCopy;
  }
  Cursor in(indexBytes);
  // With a 10-byte path, a version 2 entry takes 2 + 10 + 1 + 1 + 24 = 38 bytes and a version 1
  // entry 2 + 10 + 1 + 16 = 29.
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t pathLength = 0;
    std::string_view path;
    uint8_t typeByte = 0, flags = 0;
    BundleEntry entry;
    // The order of the reads is the layout in the file, and && stops at the first field that
    // doesn't fit.
    bool whole = in.ReadU16(pathLength) && in.ReadBytes(pathLength, path) && in.ReadU8(typeByte);
    if (v2) {
      whole = whole && in.ReadU8(flags) && in.ReadU64(entry.offset) && in.ReadU64(entry.storedSize) &&
              in.ReadU64(entry.size);
    } else {
      // Version 1 has neither flags nor a second size: flags stays 0, so the entry counts as raw
      // and both sizes are equal.
      whole = whole && in.ReadU64(entry.offset) && in.ReadU64(entry.storedSize);
      entry.size = entry.storedSize;
    }
    if (!whole) {
      error = Format("index entry {0} is cut off", i);
      return std::nullopt;
    }
    std::string why;
    // Checked before the path appears in a message; the errors above and here name the entry by
    // number.
    if (!CheckAssetPath(path, why)) {
      error = Format("index entry {0}: {1}", i, why);
      return std::nullopt;
    }
    const auto type = AssetTypeFromByte(typeByte);
    if (!type) {
      error = Format("index entry {0} ({1}): unknown asset type {2}", i, path, typeByte);
      return std::nullopt;
    }
    if ((flags & ~kFlagCompressed) != 0) {
      error = Format("index entry {0} ({1}): unknown flags {2}", i, path, flags);
      return std::nullopt;
    }
    entry.compressed = (flags & kFlagCompressed) != 0;
    // Entry offsets count from the start of the payload, not of the file.
    if (!RangeInside(entry.offset, entry.storedSize, payloadSize)) {
      error = Format("index entry {0} ({1}): data (offset {2}, size {3}) lies outside the payload of {4} bytes",
                     i, path, entry.offset, entry.storedSize, payloadSize);
      return std::nullopt;
    }
    if (!entry.compressed && entry.size != entry.storedSize) {
      error = Format("index entry {0} ({1}): raw data of {2} bytes stored in {3}", i, path, entry.size,
                     entry.storedSize);
      return std::nullopt;
    }
    // Raw entries are already bounded by the payload, but a few compressed bytes can claim an
    // enormous decoded size.
    if (entry.compressed && entry.size > kMaxEntrySize) {
      error = Format("index entry {0} ({1}): {2} bytes once decompressed (at most {3})", i, path, entry.size,
                     kMaxEntrySize);
      return std::nullopt;
    }
    // Has to follow the range check, which makes the peek into the file valid and keeps the sum of
    // the offsets from overflowing.
    if (entry.compressed && !CheckFrameHeader(file, payloadOffset + entry.offset, entry, overrides, why)) {
      error = Format("index entry {0} ({1}): {2}", i, path, why);
      return std::nullopt;
    }
    if (!seen.insert(path).second) {
      error = Format("index entry {0}: duplicate asset path {1}", i, path);
      return std::nullopt;
    }
    entry.type = *type;
    // Copied, because `path` points into the file or into indexCopy, which is gone once Read
    // returns.
    entry.path.assign(path);
    index.entries.push_back(std::move(entry));
  }
  // Leftover bytes mean that the entry count and the index size disagree.
  if (in.remaining() != 0) {
    error = Format("index has {0} bytes after its last entry", in.remaining());
    return std::nullopt;
  }
  return index;
}

// The context lasts until its thread ends and is not shared, so calls on different threads don't
// disturb each other.
std::optional<std::vector<uint8_t>> BundleFormat::Decompress(std::span<const uint8_t> stored, uint64_t size,
                                                             std::string& error) {
  // One context per thread, kept: making one costs more than a small entry.
  static thread_local EntryDecompressor decompressor;
  return decompressor.Decompress(stored, size, error);
}

// An empty result means failure. It can't be mistaken for success, since even empty input
// compresses to a frame with a header.
std::vector<uint8_t> BundleFormat::Compress(std::span<const uint8_t> data, int level) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  if (!ctx) return {};
  // The content size lets a reader check the index before decompressing; the
  // checksum catches damage inside the compressed data.
  if (ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_contentSizeFlag, 1)))
    return {};
  // The bound is the worst case for this input size, so data that doesn't shrink still fits; the
  // excess is cut off afterwards.
  std::vector<uint8_t> out(ZSTD_compressBound(data.size()));
  const size_t n = ZSTD_compress2(ctx.get(), out.data(), out.size(), data.data(), data.size());
  if (ZSTD_isError(n)) return {};
  out.resize(n);
  out.shrink_to_fit();
  return out;
}

}  // namespace engine
