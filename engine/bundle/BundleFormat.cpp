#include "engine/bundle/BundleFormat.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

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
  return size <= limit && offset <= limit - size;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    size_t extra;
    uint32_t cp;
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
    if (extra > s.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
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

std::optional<BundleIndex> BundleFormat::Read(std::span<const uint8_t> file, std::string& error) {
  if (file.size() < kHeaderSize) {
    error = Format("not a bundle: {0} bytes is shorter than the header", file.size());
    return std::nullopt;
  }
  if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a bundle: bad magic";
    return std::nullopt;
  }
  Cursor header(file.subspan(sizeof kMagic, kHeaderSize - sizeof kMagic));
  uint32_t version = 0, count = 0;
  uint64_t indexOffset = 0, indexSize = 0, payloadOffset = 0, payloadSize = 0;
  header.ReadU32(version);
  header.ReadU32(count);
  header.ReadU64(indexOffset);
  header.ReadU64(indexSize);
  header.ReadU64(payloadOffset);
  header.ReadU64(payloadSize);
  if (version != kVersion) {
    error = Format("unsupported bundle format version {0}", version);
    return std::nullopt;
  }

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
  const uint64_t indexEnd = indexOffset + indexSize;
  const uint64_t payloadEnd = payloadOffset + payloadSize;
  if (indexEnd > payloadOffset && payloadEnd > indexOffset && indexSize > 0 && payloadSize > 0) {
    error = "index and payload overlap";
    return std::nullopt;
  }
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
  std::unordered_set<std::string_view> seen;
  seen.reserve(count);
  Cursor in(file.subspan(indexOffset, indexSize));
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t pathLength = 0;
    std::string_view path;
    uint8_t typeByte = 0;
    BundleEntry entry;
    if (!in.ReadU16(pathLength) || !in.ReadBytes(pathLength, path) || !in.ReadU8(typeByte) ||
        !in.ReadU64(entry.offset) || !in.ReadU64(entry.size)) {
      error = Format("index entry {0} is cut off", i);
      return std::nullopt;
    }
    std::string why;
    if (!CheckAssetPath(path, why)) {
      error = Format("index entry {0}: {1}", i, why);
      return std::nullopt;
    }
    const auto type = AssetTypeFromByte(typeByte);
    if (!type) {
      error = Format("index entry {0} ({1}): unknown asset type {2}", i, path, typeByte);
      return std::nullopt;
    }
    if (!RangeInside(entry.offset, entry.size, payloadSize)) {
      error = Format("index entry {0} ({1}): data (offset {2}, size {3}) lies outside the payload of {4} bytes",
                     i, path, entry.offset, entry.size, payloadSize);
      return std::nullopt;
    }
    if (!seen.insert(path).second) {
      error = Format("index entry {0}: duplicate asset path {1}", i, path);
      return std::nullopt;
    }
    entry.type = *type;
    entry.path.assign(path);
    index.entries.push_back(std::move(entry));
  }
  if (in.remaining() != 0) {
    error = Format("index has {0} bytes after its last entry", in.remaining());
    return std::nullopt;
  }
  return index;
}

}  // namespace engine
