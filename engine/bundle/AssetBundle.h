#pragma once
// AssetBundle: a loaded ".assetbundle" file (layout in BundleFormat.h).
//
//   Ref<AssetBundle> b = AssetBundle::LoadFromMemory(std::move(bytes), "ui.assetbundle");
//   if (!b) ...;                                   // damaged or foreign file: one error line logged
//   Ref<TextAsset> t = b->LoadAsset<TextAsset>("Assets/AssetsPackage/Lua/Main.lua.bytes");
//   b->Unload(false);                              // loaded assets stay alive; b now tests false
//
// Loading checks the header and the whole index (every offset and size, the
// paths, each compressed entry's frame header against its index sizes) but
// decodes nothing: each asset is decompressed and decoded on its first
// LoadAsset, and later loads of the same path give the same object while it
// lives. An asset whose data can't be decoded (a bad PNG, a bad sound, a
// damaged compressed stream or one that yields another size than its index
// says) comes back empty with one error line; the bundle and its other
// assets are unaffected.
//
// The file's bytes are held once: a bundle loaded from a web request reads
// the response where it lies (keeping the request alive), LoadFromBuffer
// reads any buffer its owner keeps alive, and entries are decoded straight
// from it. Only an entry's own decoded bytes are copied out.
//
// Unload(true) also destroys (DestroyImmediate) every object loaded from the
// bundle; Unload(false) leaves them alive, each owning its own data. Either
// way the bundle is destroyed: Refs to it test false and loads give empty.
//
// LoadAllAssets decompresses the compressed entries not loaded yet side by
// side on the world's BundleDecodePool first (when there is a world and they
// hold at least kDecompressAheadMin bytes), then decodes the assets in index
// order on the calling thread; the results are those of loading one by one.
//
// Threads: main thread only (the pool's workers only decompress).
// Ownership: the engine owns the object; holders keep a Ref. The bundle owns
// its file bytes and a Ref to each asset loaded from it until it is unloaded.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundle/BundleFormat.h"
#include "engine/core/Object.h"

namespace engine {

class EntryDecompressor;
class WebRequest;

class AssetBundle : public Object {
 public:
  // LoadFromFile refuses larger files rather than exhausting memory.
  static constexpr uint64_t kMaxFileSize = 2ull << 30;
  // LoadAllAssets decompresses side by side (BundleDecodePool) when its
  // compressed entries not loaded yet hold at least this much.
  static constexpr uint64_t kDecompressAheadMin = 256 * 1024;

  // `name` is the bundle's name (Object name), e.g. "lua.assetbundle".
  static Ref<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, std::string name = {});
  static Ref<AssetBundle> LoadFromMemory(std::span<const uint8_t> bytes, std::string name = {});
  // Reads `bytes`, which `owner` keeps alive and unchanged for as long as the
  // bundle lives, as the file they hold with `overrides` applied (see
  // ByteOverride; sorted by offset). No copy of `bytes` is made.
  static Ref<AssetBundle> LoadFromBuffer(std::shared_ptr<const void> owner, std::span<const uint8_t> bytes,
                                         std::vector<ByteOverride> overrides, std::string name);
  // Named after the file's name. The file must not change while it is read.
  static Ref<AssetBundle> LoadFromFile(const std::string& path);
  // The bundle in the response of a finished, successful request, named after
  // the last segment of its URL; empty, with one error line, otherwise.
  static Ref<AssetBundle> LoadFromWebRequest(const WebRequest& request);

  bool Contains(std::string_view path) const;
  // Asset paths in index order.
  std::vector<std::string> GetAllAssetNames() const;
  // Empty if the bundle holds no such path (no log line) or its data can't be
  // decoded (one error line).
  Ref<Object> LoadAsset(std::string_view path);
  // Empty also when the asset is of another class.
  template <typename T>
  Ref<T> LoadAsset(std::string_view path) {
    return LoadAsset(path).As<T>();
  }
  // Every asset that decodes, in index order.
  std::vector<Ref<Object>> LoadAllAssets();

  void Unload(bool unloadAllLoadedObjects);

  const std::vector<BundleEntry>& entries() const { return index_.entries; }

  ~AssetBundle() override;

 protected:
  void OnObjectDestroy() override;

 private:
  AssetBundle(std::string name, std::shared_ptr<const void> owner, std::span<const uint8_t> bytes,
              std::vector<ByteOverride> overrides, BundleIndex index);
  static Ref<AssetBundle> Open(std::shared_ptr<const void> owner, std::span<const uint8_t> bytes,
                               std::vector<ByteOverride> overrides, std::string name, std::string_view source);
  static Ref<AssetBundle> Open(std::vector<uint8_t> bytes, std::string name, std::string_view source);
  // The entry's stored bytes: a view of the file, or a copy in `copy` when
  // overrides fall inside them.
  std::span<const uint8_t> StoredOf(const BundleEntry& entry, std::vector<uint8_t>& copy) const;
  bool Decompress(const BundleEntry& entry, EntryDecompressor& decompressor, std::vector<uint8_t>& out,
                  std::string& error) const;
  // The decoded bytes of entry `index`: a view of the file where they lie in
  // it unchanged, else decompressed (or taken from ahead_) or copied into
  // `held`. False, with `error` set, for a damaged compressed entry.
  bool DataOf(size_t index, std::vector<uint8_t>& held, std::span<const uint8_t>& data, std::string& error);
  // Decompresses, on the world's BundleDecodePool, every compressed entry
  // not loaded yet into ahead_, when there are enough of them to be worth it.
  void DecompressAhead();
  Ref<Object> Decode(size_t index);
  Ref<Object> DecodeSprite(std::span<const uint8_t> data, std::string_view assetName, std::string& error);

  std::shared_ptr<const void> owner_;  // keeps bytes_ alive
  std::span<const uint8_t> bytes_;
  std::vector<ByteOverride> overrides_;
  BundleIndex index_;
  std::unordered_map<std::string_view, size_t> byPath_;  // views of index_ paths
  std::vector<Ref<Object>> loaded_;                      // by entry
  // Entries decompressed by DecompressAhead, by entry; empty outside LoadAllAssets.
  struct Ahead {
    bool done = false;
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  std::vector<Ahead> ahead_;
};

}  // namespace engine
