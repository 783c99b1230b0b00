#include "engine/bundle/BundleWriter.h"

#include <cstring>

#include "engine/bundle/BundleFormat.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"

namespace engine {

namespace {

template <typename T>
void PutLE(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

}  // namespace

bool BundleWriter::Add(std::string path, AssetType type, std::vector<uint8_t> data) {
  std::string error;
  if (!BundleFormat::CheckAssetPath(path, error)) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: {1}", path, error));
    return false;
  }
  if (!AssetTypeFromByte(static_cast<uint8_t>(type))) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: unknown asset type {1}", path, static_cast<int>(type)));
    return false;
  }
  if (entries_.size() >= BundleFormat::kMaxEntries) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: a bundle holds at most {1} entries", path,
                           BundleFormat::kMaxEntries));
    return false;
  }
  if (entries_.count(path)) {
    Debug::LogError(Format("BundleWriter: cannot add {0}: the path was added before", path));
    return false;
  }
  entries_.emplace(std::move(path), Entry{type, std::move(data)});
  return true;
}

bool BundleWriter::Add(std::string path, AssetType type, std::string_view data) {
  return Add(std::move(path), type, std::vector<uint8_t>(data.begin(), data.end()));
}

uint64_t BundleWriter::fileSize() const {
  uint64_t size = BundleFormat::kHeaderSize;
  for (const auto& [path, entry] : entries_) size += BundleFormat::kEntryFixedSize + path.size() + entry.data.size();
  return size;
}

bool BundleWriter::WriteTo(const Sink& sink) const {
  uint64_t indexSize = 0, payloadSize = 0;
  for (const auto& [path, entry] : entries_) {
    indexSize += BundleFormat::kEntryFixedSize + path.size();
    payloadSize += entry.data.size();
  }
  const uint64_t indexOffset = BundleFormat::kHeaderSize;
  const uint64_t payloadOffset = indexOffset + indexSize;

  std::vector<uint8_t> head(sizeof BundleFormat::kMagic);
  std::memcpy(head.data(), BundleFormat::kMagic, sizeof BundleFormat::kMagic);
  head.reserve(static_cast<size_t>(payloadOffset));
  PutLE<uint32_t>(head, BundleFormat::kVersion);
  PutLE<uint32_t>(head, static_cast<uint32_t>(entries_.size()));
  PutLE<uint64_t>(head, indexOffset);
  PutLE<uint64_t>(head, indexSize);
  PutLE<uint64_t>(head, payloadOffset);
  PutLE<uint64_t>(head, payloadSize);

  uint64_t offset = 0;
  for (const auto& [path, entry] : entries_) {
    PutLE<uint16_t>(head, static_cast<uint16_t>(path.size()));
    head.insert(head.end(), path.begin(), path.end());
    PutLE<uint8_t>(head, static_cast<uint8_t>(entry.type));
    PutLE<uint64_t>(head, offset);
    PutLE<uint64_t>(head, entry.data.size());
    offset += entry.data.size();
  }
  if (!sink(head)) return false;
  for (const auto& [path, entry] : entries_)
    if (!entry.data.empty() && !sink(entry.data)) return false;
  return true;
}

std::vector<uint8_t> BundleWriter::Build() const {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(fileSize()));
  WriteTo([&out](std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  });
  return out;
}

}  // namespace engine
