/*
 * Opens a bundle from memory, a file or a finished web request and turns its entries into engine
 * objects on demand. The loaders all end in one Open, which checks the overrides, reads the index
 * and keeps the raw bytes alive through a shared owner instead of unpacking them. An entry's
 * position in the index is the common key: byPath_ maps a path to it, and loaded_ and ahead_ use
 * it as their slot number. LoadAsset goes through Decode and DataOf on first use and then answers
 * from the slot. LoadAllAssets first decompresses on worker threads, then builds the objects one
 * by one on the calling thread.
 */
#include "engine/bundle/AssetBundle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleDecodePool.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/web/WebRequest.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// The object name of an asset: its file name without the last extension,
// "Assets/AssetsPackage/UI/Login.png" -> "Login".
std::string AssetNameOf(std::string_view path) {
  // The folders go first, so that a dot in a folder name is not taken for the start of an
  // extension.
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // Only the last extension goes, so "a.tar.gz" gives "a.tar"; a name that starts with its only
  // dot, such as ".png", is kept whole.
  if (auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return std::string(path);
}

std::string LastSegment(std::string_view path) {
  // The query is cut before the search for a slash because it may contain one:
  // "ui/main.bundle?from=a/b" gives "main.bundle".
  if (auto q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

void LogLoadError(std::string_view source, std::string_view why) {
  Debug::LogError(Format("AssetBundle: cannot load {0}: {1}", source, why));
}

}  // namespace

// bytes_ is only a view; owner_ is what keeps the memory behind it alive. loaded_ gets its full
// size here, with an empty slot for each entry.
AssetBundle::AssetBundle(std::string name, std::shared_ptr<const void> owner, std::span<const uint8_t> bytes,
                         std::vector<ByteOverride> overrides, BundleIndex index)
    : Object(std::move(name)),
      owner_(std::move(owner)),
      bytes_(bytes),
      overrides_(std::move(overrides)),
      index_(std::move(index)) {
  byPath_.reserve(index_.entries.size());
  for (size_t i = 0; i < index_.entries.size(); ++i) byPath_.emplace(index_.entries[i].path, i);
  loaded_.resize(index_.entries.size());
}

AssetBundle::~AssetBundle() = default;

Ref<AssetBundle> AssetBundle::Open(std::shared_ptr<const void> owner, std::span<const uint8_t> bytes,
                                   std::vector<ByteOverride> overrides, std::string name, std::string_view source) {
  // Checked before Read, which already applies the overrides. Once the order is known to be
  // ascending, testing the last offset against the size covers all of them.
  if (!std::is_sorted(overrides.begin(), overrides.end(),
                      [](const ByteOverride& a, const ByteOverride& b) { return a.offset < b.offset; }) ||
      (!overrides.empty() && overrides.back().offset >= bytes.size())) {
    LogLoadError(source, "byte overrides out of order or past the end");
    return {};
  }
  std::string error;
  auto index = BundleFormat::Read(bytes, error, overrides);
  if (!index) {
    LogLoadError(source, error);
    return {};
  }
  return Ref<AssetBundle>(
      new AssetBundle(std::move(name), std::move(owner), bytes, std::move(overrides), std::move(*index)));
}

Ref<AssetBundle> AssetBundle::Open(std::vector<uint8_t> bytes, std::string name, std::string_view source) {
  // The view is taken from the vector in its final place on the heap. Moving the shared pointer
  // afterwards doesn't move the vector, so the view stays valid.
  auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  const std::span<const uint8_t> view(*held);
  return Open(std::move(held), view, {}, std::move(name), source);
}

Ref<AssetBundle> AssetBundle::LoadFromBuffer(std::shared_ptr<const void> owner, std::span<const uint8_t> bytes,
                                             std::vector<ByteOverride> overrides, std::string name) {
  const std::string source = name.empty() ? std::string("bundle from memory") : name;
  return Open(std::move(owner), bytes, std::move(overrides), std::move(name), source);
}

Ref<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string name) {
  const std::string source = name.empty() ? std::string("bundle from memory") : name;
  return Open(std::move(bytes), std::move(name), source);
}

Ref<AssetBundle> AssetBundle::LoadFromMemory(std::span<const uint8_t> bytes, std::string name) {
  // A span owns nothing, so the bytes are copied and the caller may free its buffer once this
  // returns.
  return LoadFromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(name));
}

Ref<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    LogLoadError(path, ec ? Format("cannot open the file ({0})", ec.message()) : std::string("not a file"));
    return {};
  }
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // The limit is tested before the buffer is allocated, so an oversized file costs no memory.
  if (ec || size > kMaxFileSize) {
    LogLoadError(path, ec ? Format("cannot read the file ({0})", ec.message())
                          : Format("file of {0} bytes is larger than a bundle may be", size));
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // The file must hold exactly the size asked for above: one that shrank in between fails the
  // read, and one that grew fails the peek for the end.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
      in.peek() != std::char_traits<char>::eof()) {
    LogLoadError(path, Format("cannot read the file ({0})", std::strerror(errno)));
    return {};
  }
  return Open(std::move(bytes), LastSegment(path), path);
}

Ref<AssetBundle> AssetBundle::LoadFromWebRequest(const WebRequest& request) {
  if (!request.isDone()) {
    LogLoadError(request.url(), "the request has not finished");
    return {};
  }
  if (std::string error = request.error(); !error.empty()) {
    LogLoadError(request.url(), Format("the request failed: {0}", error));
    return {};
  }
  // The response is read where it lies; the bundle keeps the request alive.
  return Open(request.shared_from_this(), request.data(), {}, LastSegment(request.url()), request.url());
}

bool AssetBundle::Contains(std::string_view path) const { return !IsDestroyed() && byPath_.count(path) != 0; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  out.reserve(index_.entries.size());
  for (const auto& e : index_.entries) out.push_back(e.path);
  return out;
}

// An unknown path gives an empty Ref without a log line, while a failed decode is logged. A
// failure leaves the slot empty, so the next call for that path tries again.
Ref<Object> AssetBundle::LoadAsset(std::string_view path) {
  if (IsDestroyed()) {
    Debug::LogError(Format("AssetBundle {0} is unloaded; cannot load {1}", name(), path));
    return {};
  }
  auto it = byPath_.find(path);
  if (it == byPath_.end()) return {};
  // This reference is held across Decode, which for a sprite calls LoadAsset again for its
  // texture. That is fine only because loaded_ isn't resized after the constructor; growing it on
  // demand would leave the reference dangling.
  Ref<Object>& slot = loaded_[it->second];
  if (!slot) slot = Decode(it->second);  // also after the old object was destroyed
  return slot ? slot : Ref<Object>();
}

// Assets come in index order, and entries that fail to decode are left out, so the result can be
// shorter than the list of names.
std::vector<Ref<Object>> AssetBundle::LoadAllAssets() {
  std::vector<Ref<Object>> out;
  if (IsDestroyed()) return out;
  DecompressAhead();
  for (const auto& e : index_.entries)
    if (Ref<Object> asset = LoadAsset(e.path)) out.push_back(std::move(asset));
  // Drops results that were not picked up, so unpacked bytes don't stay in memory after the call.
  ahead_.clear();
  return out;
}

// Purely a head start: whenever it returns early, ahead_ is empty and DataOf decompresses each
// entry itself when its turn comes.
void AssetBundle::DecompressAhead() {
  ahead_.clear();
  World* world = World::Current();
  if (!world) return;
  std::vector<size_t> todo;
  uint64_t bytes = 0;
  for (size_t i = 0; i < index_.entries.size(); ++i)
    if (index_.entries[i].compressed && !loaded_[i]) {
      todo.push_back(i);
      // Counts unpacked sizes, which are what the threshold below is compared with.
      bytes += index_.entries[i].size;
    }
  // Waking the workers costs more than decoding a few small entries.
  if (todo.size() < 2 || bytes < kDecompressAheadMin) return;
  BundleDecodePool& pool = world->Service<BundleDecodePool>();
  if (pool.threadLimit() < 2) return;
  // Sized before the jobs start, since a resize during the run would move slots that workers are
  // writing to. Run must have finished all jobs when it returns: they use locals by reference, and
  // the slots are read right after.
  ahead_.resize(index_.entries.size());
  // Jobs read the file and write only their own slot; no engine object is
  // touched off the main thread.
  pool.Run(todo.size(), [&](size_t job, EntryDecompressor& decompressor) {
    const size_t i = todo[job];
    Ahead& slot = ahead_[i];
    // Marks failures as finished too, so that DataOf reports the stored error instead of
    // decompressing the entry a second time.
    slot.done = true;
    try {
      slot.ok = Decompress(index_.entries[i], decompressor, slot.bytes, slot.error);
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes this entry's own error, and the other entries can still
      // load.
      slot.ok = false;
      slot.error = Format("no memory for {0} bytes", index_.entries[i].size);
    }
  });
}

// The assets have to be destroyed before the bundle, because OnObjectDestroy empties loaded_ and
// with it the list of what was loaded. With false, only the bundle itself is destroyed. A second
// call does nothing.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (IsDestroyed()) return;
  if (unloadAllLoadedObjects)
    for (const auto& asset : loaded_) Object::DestroyImmediate(asset.raw());
  Object::DestroyImmediate(this);
}

void AssetBundle::OnObjectDestroy() {
  // Frees the file and drops the bundle's hold on its assets; assets held
  // elsewhere stay alive on their own data.
  byPath_.clear();
  loaded_.clear();
  ahead_.clear();
  index_.entries.clear();
  overrides_.clear();
  // The view is cleared before the owner is released, so it doesn't point at freed memory.
  bytes_ = {};
  owner_.reset();
}

// The result points either into the bundle's bytes or into `copy`, so the caller must keep `copy`
// alive for as long as it uses the span. The copy is made only when an override falls inside the
// entry's stored range.
std::span<const uint8_t> AssetBundle::StoredOf(const BundleEntry& entry, std::vector<uint8_t>& copy) const {
  // Offsets were checked against the payload when the bundle was read.
  const uint64_t at = index_.payloadOffset + entry.offset;
  if (BundleFormat::Overridden(overrides_, at, entry.storedSize)) {
    BundleFormat::CopyRange(bytes_, at, entry.storedSize, overrides_, copy);
    return copy;
  }
  return bytes_.subspan(static_cast<size_t>(at), static_cast<size_t>(entry.storedSize));
}

// Runs on the workers, several at a time: it only reads the bundle and writes to the arguments, so
// each job must pass its own decompressor, output and error.
bool AssetBundle::Decompress(const BundleEntry& entry, EntryDecompressor& decompressor, std::vector<uint8_t>& out,
                             std::string& error) const {
  std::vector<uint8_t> copy;
  const std::span<const uint8_t> stored = StoredOf(entry, copy);
  auto plain = decompressor.Decompress(stored, entry.size, error);
  if (!plain) return false;
  out = std::move(*plain);
  return true;
}

// On success `data` views either `held` or the bundle's own bytes, so `held` must outlive it. The
// bytes come from the work done ahead if there is any, else straight from the file for a plain
// entry, else from decompressing here.
bool AssetBundle::DataOf(size_t index, std::vector<uint8_t>& held, std::span<const uint8_t>& data,
                         std::string& error) {
  const BundleEntry& entry = index_.entries[index];
  if (index < ahead_.size() && ahead_[index].done) {
    Ahead& ready = ahead_[index];
    // The bytes are moved out below, so the slot can't serve twice; a later decode of the same
    // entry has to start from the file again.
    ready.done = false;  // handed over once
    if (!ready.ok) {
      error = std::move(ready.error);
      return false;
    }
    held = std::move(ready.bytes);
    data = held;
    return true;
  }
  if (!entry.compressed) {
    data = StoredOf(entry, held);
    return true;
  }
  std::vector<uint8_t> copy;
  // `copy` only has to last for this call, because the unpacked bytes are a buffer of their own.
  auto plain = BundleFormat::Decompress(StoredOf(entry, copy), entry.size, error);
  if (!plain) return false;
  held = std::move(*plain);
  data = held;
  return true;
}

Ref<Object> AssetBundle::Decode(size_t index) {
  const BundleEntry& entry = index_.entries[index];
  // Declared outside the switch because `data` may point into it until the asset has been built.
  std::vector<uint8_t> held;
  std::span<const uint8_t> data;
  std::string assetName = AssetNameOf(entry.path);
  std::string error;
  Ref<Object> asset;
  if (!DataOf(index, held, data, error)) {
    Debug::LogError(Format("AssetBundle {0}: cannot decode {1} as {2}: {3}", name(), entry.path,
                           AssetTypeName(entry.type), error));
    return {};
  }
  switch (entry.type) {
    // When `data` starts where `held` does, the bytes are already ours and can be moved. Otherwise
    // they lie in the bundle's memory, which the text asset must not depend on after an unload.
    case AssetType::TextAsset:
      // Bytes already copied out are handed over rather than copied again.
      asset = MakeRef<TextAsset>(std::move(assetName),
                                 data.data() == held.data() ? std::move(held) : std::vector<uint8_t>(data.begin(), data.end()));
      break;
    case AssetType::Texture2D:
      asset = Texture2D::DecodePNG(data, std::move(assetName), error);
      break;
    case AssetType::Sprite:
      asset = DecodeSprite(data, assetName, error);
      break;
    case AssetType::AudioClip:
      asset = AudioClip::Decode(data, std::move(assetName), error);
      break;
    case AssetType::GameObjectTemplate:
      asset = GameObjectTemplate::Parse(data, std::move(assetName), error);
      break;
    case AssetType::AssetBundleManifest:
      asset = AssetBundleManifest::Parse(data, std::move(assetName), error);
      break;
  }
  if (!asset)
    Debug::LogError(Format("AssetBundle {0}: cannot decode {1} as {2}: {3}", name(), entry.path,
                           AssetTypeName(entry.type), error));
  return asset;
}

// Loads the texture by way of LoadAsset, so sprites cut from one texture share a single object,
// and that texture stays cached even if creating the sprite then fails.
Ref<Object> AssetBundle::DecodeSprite(std::span<const uint8_t> data, std::string_view assetName, std::string& error) {
  auto description = Sprite::ParseDescription(data, error);
  if (!description) return {};
  // Only a Texture2D entry may be named, so sprites never load sprites.
  auto it = byPath_.find(description->texturePath);
  if (it == byPath_.end() || index_.entries[it->second].type != AssetType::Texture2D) {
    error = Format("texture {0} is not a Texture2D of this bundle", description->texturePath);
    return {};
  }
  Ref<Texture2D> texture = LoadAsset<Texture2D>(description->texturePath);
  if (!texture) {
    // The nested LoadAsset has already logged why the texture failed, so this error only names it
    // for the sprite's own line.
    error = Format("texture {0} can't be decoded", description->texturePath);
    return {};
  }
  // Without a rect the sprite covers the whole texture: 64 by 32 pixels gives Rect(0, 0, 64, 32).
  // This has to be worked out before the texture is moved into Create.
  const Rect rect = description->rect.value_or(
      Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())));
  return Sprite::Create(std::move(texture), rect, description->pivot, description->pixelsPerUnit,
                        std::string(assetName), error);
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetBundle>("engine", "AssetBundle")
      .Base<Object>()
      .StaticMethod("LoadFromMemory",
                    [](const std::vector<uint8_t>& binary) { return AssetBundle::LoadFromMemory(binary); },
                    {"binary"})
      .StaticMethod("LoadFromFile", [](const std::string& path) { return AssetBundle::LoadFromFile(path); },
                    {"path"})
      .Method("Contains", [](const AssetBundle& b, const std::string& name) { return b.Contains(name); }, {"name"})
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("LoadAsset", [](AssetBundle& b, const std::string& name) { return b.LoadAsset(name); }, {"name"})
      .Method("LoadAllAssets", [](AssetBundle& b) { return b.LoadAllAssets(); })
      .Method("Unload", &AssetBundle::Unload, {"unloadAllLoadedObjects"});
}
