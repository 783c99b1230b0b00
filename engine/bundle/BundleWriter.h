#pragma once
// BundleWriter: builds the bytes of a ".assetbundle" file (layout in
// BundleFormat.h) from entries of (asset path, asset type, data).
//
//   BundleWriter w;
//   w.Add("Assets/AssetsPackage/Lua/Main.lua.bytes", AssetType::TextAsset, script);
//   w.Add("Assets/AssetsPackage/Lua/Big.lua.bytes", AssetType::TextAsset, text, 19);  // zstd level 19
//   std::vector<uint8_t> file = w.Build();
//   w.WriteTo([&](std::span<const uint8_t> piece) { return out.Append(piece); });
//
// Reproducible: entries are sorted by path and nothing else (no time, no
// order of Add calls) goes into the file, so equal entries give equal bytes.
// The writer checks the data's form only as far as the container needs: a
// PNG that does not decode is written as given and fails at LoadAsset.
//
// Compression: an entry added with a level (1..22) is compressed at once,
// and only the smaller copy is kept, when zstd saves at least kMinSaving of
// its size; otherwise it is stored raw. At kOptimalParseLevel and above the
// entry is compressed at kLazyLevel too and the smaller frame kept. A bundle with no compressed entry is
// written in format version 1, byte for byte what it was before compression
// existed; one with any compressed entry in version 2.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/AssetType.h"

namespace engine {

class BundleWriter {
 public:
  // False, with one error line, for a path the format doesn't allow, a path
  // added before, or one entry too many; the writer is then unchanged.
  // `level` 0 stores the entry raw.
  bool Add(std::string path, AssetType type, std::vector<uint8_t> data, int level = 0);
  bool Add(std::string path, AssetType type, std::string_view data, int level = 0);

  // What compression must save, as a fraction of the entry's size, to be kept.
  static constexpr double kMinSaving = 0.05;
  static constexpr int kMaxLevel = 22;
  // From this level on zstd parses optimally; an entry is then also
  // compressed at kLazyLevel and the smaller frame kept, so a high level
  // never stores an entry larger than a middle one would.
  static constexpr int kOptimalParseLevel = 16;
  static constexpr int kLazyLevel = 9;

  // True if the entry at `path` is stored compressed.
  bool IsCompressed(std::string_view path) const;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The size of the file Build and WriteTo produce.
  uint64_t fileSize() const;
  std::vector<uint8_t> Build() const;
  // The same bytes as Build, handed to `sink` in order (the header and index
  // as one piece, then each entry's data as it is held), so a large bundle is
  // never assembled in memory beside its entries. Stops at the first false
  // from `sink` and returns false.
  using Sink = std::function<bool(std::span<const uint8_t> piece)>;
  bool WriteTo(const Sink& sink) const;

 private:
  struct Entry {
    AssetType type;
    std::vector<uint8_t> data;  // as stored
    uint64_t size = 0;          // once decompressed
    bool compressed = false;
  };
  bool AnyCompressed() const;
  std::map<std::string, Entry, std::less<>> entries_;  // sorted by path, byte order
};

}  // namespace engine
