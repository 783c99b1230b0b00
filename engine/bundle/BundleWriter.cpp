/*
 * Gathers checked entries in a map sorted by path and turns them into a header, an index and a
 * payload. Compression happens while an entry is added, so later steps see only final stored bytes
 * and sizes. Whether any entry ended up compressed picks one index layout for the whole file; the
 * size calculation and the write make that choice the same way, so their totals agree. Building in
 * memory is the streaming write with a sink that appends to a vector.
 */
#include "engine/bundle/BundleWriter.h"

#include <cstring>

#include "engine/bundle/BundleFormat.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"

namespace engine {

namespace {

// Shifting puts the lowest byte first whatever the host's byte order: a uint16_t 0x0102 is
// appended as 02 01. The width comes from T, so callers name it explicitly to match the field.
template <typename T>
void PutLE(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

}  // namespace

bool BundleWriter::Add(std::string path, AssetType type, std::vector<uint8_t> data, int level) {
  std::string error;
  if (!BundleFormat::CheckAssetPath(path, error)) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: {1}", path, error));
    return false;
  }
  // A cast can put a number into the enum that names no type, so the byte is checked before it can
  // reach an index.
  if (!AssetTypeFromByte(static_cast<uint8_t>(type))) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: unknown asset type {1}", path, static_cast<int>(type)));
    return false;
  }
  if (entries_.size() >= BundleFormat::kMaxEntries) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: a bundle holds at most {1} entries", path,
                           BundleFormat::kMaxEntries));
    return false;
  }
  if (level < 0 || level > kMaxLevel) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: compression level {1} (0 to {2})", path, level, kMaxLevel));
    return false;
  }
  if (entries_.count(path)) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: the path was added before", path));
    return false;
  }
  // The size is taken before packing may replace the data; for a compressed entry it is the only
  // record of the original length.
  Entry entry{type, std::move(data), 0, false};
  entry.size = entry.data.size();
  // An entry above kMaxEntrySize stays raw, because decompression refuses to produce more than
  // that.
  if (level > 0 && !entry.data.empty() && entry.size <= BundleFormat::kMaxEntrySize) {
    std::vector<uint8_t> packed = BundleFormat::Compress(entry.data, level);
    if (level >= kOptimalParseLevel) {
      // The optimal parse can lose badly to a lazy one on text thick with
      // unrelated numbers (a third larger on generated scripts). The lazy
      // frame costs a few percent of the packing time; where it is smaller
      // it saves bytes fetched, and there it also decoded faster.
      std::vector<uint8_t> lazy = BundleFormat::Compress(entry.data, kLazyLevel);
      if (!lazy.empty() && (packed.empty() || lazy.size() < packed.size())) packed = std::move(lazy);
    }
    // With a saving of 0.05, a 1000-byte entry is kept packed at 940 bytes but stays raw at 960. A
    // failed compression gives an empty vector and also leaves the entry raw.
    if (!packed.empty() && static_cast<double>(packed.size()) <= static_cast<double>(entry.size) * (1.0 - kMinSaving)) {
      entry.data = std::move(packed);
      entry.compressed = true;
    }
  }
  entries_.emplace(std::move(path), std::move(entry));
  return true;
}

bool BundleWriter::Add(std::string path, AssetType type, std::string_view data, int level) {
  return Add(std::move(path), type, std::vector<uint8_t>(data.begin(), data.end()), level);
}

// An unknown path gives false, the same answer as a raw entry.
bool BundleWriter::IsCompressed(std::string_view path) const {
  auto it = entries_.find(path);
  return it != entries_.end() && it->second.compressed;
}

bool BundleWriter::AnyCompressed() const {
  for (const auto& [path, entry] : entries_)
    if (entry.compressed) return true;
  return false;
}

// Must count the same bytes WriteTo emits. One raw entry with a 10-byte path and 100 bytes of data
// gives 48 + 19 + 10 + 100 = 177; stored compressed in 100 bytes it gives 187, as the fixed part
// is then 28.
uint64_t BundleWriter::fileSize() const {
  const size_t fixed = AnyCompressed() ? BundleFormat::kEntryFixedSizeV2 : BundleFormat::kEntryFixedSize;
  uint64_t size = BundleFormat::kHeaderSize;
  for (const auto& [path, entry] : entries_) size += fixed + path.size() + entry.data.size();
  return size;
}

bool BundleWriter::WriteTo(const Sink& sink) const {
  const bool v2 = AnyCompressed();
  const size_t fixed = v2 ? BundleFormat::kEntryFixedSizeV2 : BundleFormat::kEntryFixedSize;
  uint64_t indexSize = 0, payloadSize = 0;
  // Both totals are needed before the first byte goes out, since the header states them ahead of
  // the index and payload.
  for (const auto& [path, entry] : entries_) {
    indexSize += fixed + path.size();
    payloadSize += entry.data.size();
  }
  const uint64_t indexOffset = BundleFormat::kHeaderSize;
  const uint64_t payloadOffset = indexOffset + indexSize;

  std::vector<uint8_t> head(sizeof BundleFormat::kMagic);
  std::memcpy(head.data(), BundleFormat::kMagic, sizeof BundleFormat::kMagic);
  head.reserve(static_cast<size_t>(payloadOffset));
  PutLE<uint32_t>(head, v2 ? BundleFormat::kVersion2 : BundleFormat::kVersion1);
  PutLE<uint32_t>(head, static_cast<uint32_t>(entries_.size()));
  PutLE<uint64_t>(head, indexOffset);
  PutLE<uint64_t>(head, indexSize);
  PutLE<uint64_t>(head, payloadOffset);
  PutLE<uint64_t>(head, payloadSize);

  // Running position in the payload: stored sizes 100, 0 and 50 give offsets 0, 100 and 100.
  uint64_t offset = 0;
  for (const auto& [path, entry] : entries_) {
    PutLE<uint16_t>(head, static_cast<uint16_t>(path.size()));
    head.insert(head.end(), path.begin(), path.end());
    PutLE<uint8_t>(head, static_cast<uint8_t>(entry.type));
    if (v2) PutLE<uint8_t>(head, entry.compressed ? BundleFormat::kFlagCompressed : 0);
    PutLE<uint64_t>(head, offset);
    PutLE<uint64_t>(head, entry.data.size());
    if (v2) PutLE<uint64_t>(head, entry.size);
    offset += entry.data.size();
  }
  if (!sink(head)) return false;
  // Same map order as the index loop, which is what makes the offsets written there true. Empty
  // entries take no payload bytes, so the sink is not called for them.
  for (const auto& [path, entry] : entries_)
    if (!entry.data.empty() && !sink(entry.data)) return false;
  return true;
}

std::vector<uint8_t> BundleWriter::Build() const {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(fileSize()));
  // This sink accepts every piece, so WriteTo's result carries no news here.
  WriteTo([&out](std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  });
  return out;
}

}  // namespace engine
